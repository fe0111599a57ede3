#pragma once

// An editor stand-in for script measurement: display lines with their text,
// pixel height and font, laid out top to bottom. Header-only so benchmarks
// can use it without the test library.

#include "prompter_engine/measurement.h"

#include <QString>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace testsupport {

struct FakeLine {
    QString text;
    int height = 20;               // pixels to the next line's start
    QString font = QStringLiteral("Arial");
    double pointSize = 12;
    bool paragraphEnd = true;      // false: a wrapped line, no break character
};

class FakeScriptLines : public prompter::ScriptLines {
public:
    explicit FakeScriptLines(std::vector<FakeLine> lines, int firstTop = 1) : lines_(std::move(lines))
    {
        int pos = 0, top = firstTop;
        for (const FakeLine& l : lines_) {
            starts_.push_back(pos);
            tops_.push_back(top);
            text_ += l.text;
            pos += int(l.text.size());
            if (l.paragraphEnd) {
                text_ += QLatin1Char('\r');
                ++pos;
            }
            top += l.height;
        }
        if (!text_.isEmpty() && lines_.back().paragraphEnd)
            text_.chop(1); // no break after the last line
    }

    // A different font for one character position.
    void setCharFont(int charIndex, const QString& name, double size) { charFonts_[charIndex] = {name, size}; }

    int lineCount() const override { return int(lines_.size()); }
    int lineIndex(int line) const override
    {
        return line >= 0 && line < lineCount() ? starts_[std::size_t(line)] : -1;
    }
    int lineLength(int charIndex) const override
    {
        return int(lines_[std::size_t(lineFromChar(charIndex))].text.size());
    }
    int charTop(int charIndex) const override { return tops_[std::size_t(lineFromChar(charIndex))]; }
    int lineFromChar(int charIndex) const override
    {
        const auto it = std::upper_bound(starts_.begin(), starts_.end(), charIndex);
        return std::max(0, int(it - starts_.begin()) - 1);
    }
    QString text() const override { return text_; }
    prompter::CharFont charFont(int charIndex) const override
    {
        const auto it = charFonts_.find(charIndex);
        if (it != charFonts_.end())
            return {it->second.first, it->second.second};
        const FakeLine& l = lines_[std::size_t(lineFromChar(charIndex))];
        return {l.font, l.pointSize};
    }


private:
    std::vector<FakeLine> lines_;
    std::vector<int> starts_;
    std::vector<int> tops_;
    QString text_;
    std::map<int, std::pair<QString, double>> charFonts_;
};

} // namespace testsupport
