#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace testsupport {

// Runs an action once when the run has made `steps` steps.
struct Milestones {
    std::vector<std::pair<std::int64_t, std::function<void()>>> items;
    std::set<std::size_t> done;
    void at(std::int64_t steps, std::function<void()> f) { items.emplace_back(steps, std::move(f)); }
    void check(std::int64_t steps)
    {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (!done.count(i) && items[i].first == steps) {
                done.insert(i);
                items[i].second();
            }
    }
};

} // namespace testsupport
