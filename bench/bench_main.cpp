#include "platform/platform.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <unistd.h>

// A benchmark that needs more displays defines this: the JSON objects of the
// screens after the first, placed right of it.
const char* benchExtraScreens() __attribute__((weak));

int main(int argc, char** argv)
{
    // Measured offscreen, on one 1920 x 1080 screen (and the screens a
    // benchmark adds), unless a platform is asked for.
    std::string config;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        config = "/tmp/orvello-bench-screen-" + std::to_string(getpid()) + ".json";
        if (FILE* f = std::fopen(config.c_str(), "w")) {
            std::fputs("{\"screens\": [{\"name\": \"bench\", \"x\": 0, \"y\": 0, \"width\": 1920, "
                       "\"height\": 1080, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}",
                       f);
            if (benchExtraScreens) {
                std::fputs(", ", f);
                std::fputs(benchExtraScreens(), f);
            }
            std::fputs("]}\n", f);
            std::fclose(f);
            qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    platform::prepareEnvironment();
    QApplication app(argc, argv); // some benchmarks show real windows
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!config.empty())
        std::remove(config.c_str());
    return 0;
}
