/*
 * Runs the registered benchmarks inside a QApplication and reports through GoalReporter. Unless
 * QT_QPA_PLATFORM is already set, main writes a JSON config for the offscreen platform first: one
 * 1920 x 1080 screen, plus any screens a benchmark adds. It removes that file after the runs.
 * GoalReporter prints the console report, then checks each run's "goal_" counters against the
 * other figures of that run. It collects every miss for the summary printed in Finalize.
 */
#include "bench/bench_goals.h"
#include "platform/platform.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

// A benchmark that needs more displays defines this: the JSON objects of the
// screens after the first, placed right of it.
const char* benchExtraScreens() __attribute__((weak));

namespace {

// The console's report, with a line under each run for every figure that misses
// its goal and a summary of them all at the end.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    // Colour only when stdout is a terminal, so piped output carries no escape codes.
    GoalReporter()
        : ConsoleReporter(isatty(fileno(stdout)) ? OO_Color : OO_None)
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        std::ostream& out = GetOutputStream();
        for (const Run& run : runs) {
            for (const auto& [name, counter] : run.counters) {
                // A counter named "goal_<name>" holds the bound, and <name> picks the Goal. For
                // "goal_pdf_MB" = 50, goalName is "pdf_MB". A name missing from the table becomes
                // an at-most goal named after itself.
                if (name.rfind("goal_", 0) != 0)
                    continue;
                const std::string goalName = name.substr(5);
                const auto known = benchgoals::goals().find(goalName);
                const benchgoals::Goal goal =
                    known != benchgoals::goals().end() ? known->second : benchgoals::Goal{benchgoals::Bound::AtMost, goalName};
                int seen = 0;
                for (const auto& [figure, value] : run.counters) {
                    // Baselines ending in "_old", other goal counters and figures the goal does
                    // not bound are never judged.
                    const bool baseline = figure.size() >= 4 && figure.compare(figure.size() - 4, 4, "_old") == 0;
                    if (figure.rfind("goal_", 0) == 0 || baseline || !benchgoals::boundsFigure(goal, figure))
                        continue;
                    ++seen;
                    if (benchgoals::misses(double(value), double(counter), goal.bound)) {
                        // snprintf cuts a longer message at 511 characters instead of overflowing.
                        char line[512];
                        std::snprintf(line, sizeof line, "%s: %s = %g misses its goal (%s %g)", run.benchmark_name().c_str(),
                                      figure.c_str(), double(value), benchgoals::boundText(goal.bound), double(counter));
                        out << "  << MISSES GOAL " << line << "\n";
                        missed_.emplace_back(line);
                    }
                }
                // A goal that matched nothing is reported, so it cannot pass silently.
                if (seen == 0)
                    out << "  (goal " << goalName << " bounds no figure of this run)\n";
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        if (missed_.empty()) {
            out << "Every figure with a goal meets it.\n";
            return;
        }
        out << missed_.size() << " figure(s) miss their goals:\n";
        for (const std::string& line : missed_)
            out << "  " << line << "\n";
    }

private:
    // Misses from every run, kept until Finalize.
    std::vector<std::string> missed_;
};

} // namespace

int main(int argc, char** argv)
{
    // Measured offscreen, on one 1920 x 1080 screen (and the screens a
    // benchmark adds), unless a platform is asked for.
    std::string config;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // The pid in the name keeps concurrent benchmark processes from sharing one file.
        config = "/tmp/orvello-bench-screen-" + std::to_string(getpid()) + ".json";
        if (FILE* f = std::fopen(config.c_str(), "w")) {
            std::fputs("{\"screens\": [{\"name\": \"bench\", \"x\": 0, \"y\": 0, \"width\": 1920, "
                       "\"height\": 1080, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}",
                       f);
            // benchExtraScreens is weak, so its address is null unless some benchmark defines it.
            if (benchExtraScreens) {
                std::fputs(", ", f);
                std::fputs(benchExtraScreens(), f);
            }
            std::fputs("]}\n", f);
            std::fclose(f);
            qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
        } else {
            // The file could not be written: offscreen without a config.
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    platform::prepareEnvironment();
    QApplication app(argc, argv); // some benchmarks show real windows
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // config is empty when the environment chose the platform, so only this program's own file is
    // removed.
    if (!config.empty())
        std::remove(config.c_str());
    return 0;
}
