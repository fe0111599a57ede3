// libFuzzer target for the RTF reader (clang only; see ORVELLO_FUZZ).
#include "fuzz_check.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static because QGuiApplication keeps references to argc and argv, which must outlive it.
    static int argc = 1;
    static char name[] = "fuzz_rtf_reader";
    static char* argv[] = {name, nullptr};
    // Built once, on the first input, and kept for the whole run; the offscreen platform lets it
    // start with no display.
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    const char* failure =
        rtftest::checkRtfInput(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    // An empty string means every property held; abort makes libFuzzer save the input as a crash.
    if (*failure) {
        std::fprintf(stderr, "RTF property failed: %s\n", failure);
        std::abort();
    }
    return 0;
}
