// libFuzzer target for plain-text files (clang only; see ORVELLO_FUZZ): the
// bytes of a file as a load reads them, on through the boxes and the saves.
#include "plain_text_fuzz_check.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_plain_text";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    const char* failure = plaintexttest::checkPlainTextInput(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (*failure) {
        std::fprintf(stderr, "Plain-text property failed: %s\n", failure);
        std::abort();
    }
    return 0;
}
