#pragma once

// A line printer for run tests and benchmarks: every strip row is one solid
// colour that names its line and its row in the strip, so a snapshot of the
// display tells which script row each display row shows. The columns left of
// the returned copy offset (and the first two after it) are white, so a copy
// from the wrong x shows. Header-only so benchmarks can use it.

#include "platform/surface/surface.h"
#include "prompter_engine/line_printer.h"
#include "prompter_engine/measurement.h"

#include <optional>
#include <vector>

namespace testsupport {

inline platform::Color rowCode(int line, int stripY)
{
    return platform::Color(std::uint32_t(line & 0xFFF) | std::uint32_t(stripY & 0xFFF) << 12);
}

class FakeLinePrinter final : public prompter::LinePrinter {
public:
    int offset = 0;
    std::vector<int> printed; // lines in the order printed
    int restarts = 0;

    void restart() override { ++restarts; }
    std::optional<int> printLine(int line, platform::Surface& strip) override
    {
        printed.push_back(line);
        for (int y = 0; y < strip.height(); ++y)
            strip.fillRect(0, y, strip.width(), 1, rowCode(line, y));
        strip.fillRect(0, 0, offset + 2, strip.height(), platform::colors::white);
        return offset;
    }
};

// Tables for lines of the given strip heights (rows of line L carry L and
// their y in the strip; 1000 spare rows after the script).
inline prompter::ProcessingTables tablesForHeights(const std::vector<int>& heights)
{
    prompter::ProcessingTables t;
    std::int32_t row = 0;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        t.lineTable.push_back({row, 1});
        for (int y = 0; y < heights[i]; ++y, ++row)
            t.rowMap.push_back({std::int32_t(i + 1), heights[i], y});
    }
    t.totalHeight = row;
    t.lastRow = row - 1;
    t.rowMap.resize(std::size_t(row) + 1001);
    return t;
}

} // namespace testsupport
