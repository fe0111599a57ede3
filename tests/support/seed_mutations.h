#pragma once

// Fuzz seeds replayed in the test run with simple mutations at `steps` places
// spread over each seed (cut short there, one byte changed, and, where
// `repeat` is not 0, that many bytes from there repeated): deterministic, so
// a failure reproduces. `check` returns "" when every property holds, else
// what failed.

#include <QByteArray>
#include <gtest/gtest.h>

#include <cstddef>

namespace testsupport {

template <std::size_t N, typename Check>
void expectMutationsHold(const QByteArray& seed, int steps, const char (&replacements)[N], qsizetype repeat,
                         Check&& check)
{
    for (int i = 1; i <= steps; ++i) {
        const qsizetype pos = seed.size() * i / (steps + 1);
        EXPECT_STREQ(check(seed.left(pos)), "") << "cut at " << pos;
        QByteArray changed = seed;
        changed[pos] = replacements[std::size_t(i) % N];
        EXPECT_STREQ(check(changed), "") << "byte " << pos;
        if (repeat > 0) {
            QByteArray doubled = seed;
            doubled.insert(pos, seed.mid(pos, repeat));
            EXPECT_STREQ(check(doubled), "") << "repeat at " << pos;
        }
    }
}

} // namespace testsupport
