#pragma once

// A figure's goal travels with the run as the counter "goal_<name>"; the report
// (bench_main.cpp) marks every figure that misses it, so that a reader need not
// compare each pair by hand.

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace benchgoals {

// Within: the figure's size, either side of zero, is at most the goal.
enum class Bound { AtMost, AtLeast, Within };

struct Goal {
    Bound bound = Bound::AtMost;
    // The counters the goal bounds: globs separated by blanks, '*' standing
    // for any run of characters; a glob led by '!' leaves out what it matches
    // (the time a case's script took to show, say).
    std::string figures;
};

inline std::map<std::string, Goal>& goals()
{
    static std::map<std::string, Goal> all;
    return all;
}

// Records the goal on the run. `figures` names the counters it bounds when they
// are not the one counter called `name` (a goal shared by several cases).
inline void set(benchmark::State& st, const std::string& name, double value, Bound bound = Bound::AtMost,
                const std::string& figures = {})
{
    goals()[name] = Goal{bound, figures.empty() ? name : figures};
    st.counters["goal_" + name] = value;
}

inline void atMost(benchmark::State& st, const std::string& name, double value, const std::string& figures = {})
{
    set(st, name, value, Bound::AtMost, figures);
}

inline void atLeast(benchmark::State& st, const std::string& name, double value, const std::string& figures = {})
{
    set(st, name, value, Bound::AtLeast, figures);
}

inline void within(benchmark::State& st, const std::string& name, double value, const std::string& figures = {})
{
    set(st, name, value, Bound::Within, figures);
}

inline bool misses(double value, double goal, Bound bound)
{
    switch (bound) {
    case Bound::AtMost:
        return value > goal;
    case Bound::AtLeast:
        return value < goal;
    case Bound::Within:
        return value > goal || value < -goal;
    }
    return false;
}

inline const char* boundText(Bound bound)
{
    return bound == Bound::AtMost ? "at most" : bound == Bound::AtLeast ? "at least" : "within +/-";
}

inline bool matches(const char* pattern, const char* text)
{
    if (*pattern == '\0')
        return *text == '\0';
    if (*pattern == '*')
        return matches(pattern + 1, text) || (*text != '\0' && matches(pattern, text + 1));
    return *text == *pattern && matches(pattern + 1, text + 1);
}

inline bool boundsFigure(const Goal& goal, const std::string& figure)
{
    bool in = false;
    std::size_t at = 0;
    while (at < goal.figures.size()) {
        std::size_t end = goal.figures.find(' ', at);
        if (end == std::string::npos)
            end = goal.figures.size();
        const std::string glob = goal.figures.substr(at, end - at);
        at = end + 1;
        if (glob.empty())
            continue;
        if (glob[0] == '!') {
            if (matches(glob.c_str() + 1, figure.c_str()))
                return false;
        } else if (matches(glob.c_str(), figure.c_str())) {
            in = true;
        }
    }
    return in;
}

// The mark for a figure against its goal, for the benchmarks that print tables of their own.
inline const char* mark(double value, double goal, Bound bound = Bound::AtMost)
{
    return misses(value, goal, bound) ? "  << MISSES GOAL" : "";
}

} // namespace benchgoals
