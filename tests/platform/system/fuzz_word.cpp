// libFuzzer target for the Word content check or one of the unpackers (clang
// only; see ORVELLO_FUZZ): built once per check, WORD_FUZZ_CHECK naming it.
#include "word_fuzz_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* failure =
        wordtest::WORD_FUZZ_CHECK(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (*failure) {
        std::fprintf(stderr, "Word property failed: %s\n", failure);
        std::abort();
    }
    return 0;
}
