// Replays the committed fuzz seeds, and simple mutations of them, through the
// properties the fuzz target checks; under the sanitizer build this gives CI
// the fuzz target's coverage without a fuzzer.
#include "fuzz_check.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QStringList seeds()
{
    const QDir dir(QStringLiteral(ORVELLO_SOURCE_DIR "/tests/platform/rtf/corpus"));
    QStringList files;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

QByteArray load(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(RtfFuzzReplay, SeedsHoldEveryProperty)
{
    const QStringList files = seeds();
    ASSERT_GE(files.size(), 8);
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_STREQ(rtftest::checkRtfInput(load(path)), "");
    }
}

// Truncations, byte flips and spliced braces at positions spread over each
// seed: deterministic, so a failure reproduces.
TEST(RtfFuzzReplay, MutatedSeedsHoldEveryProperty)
{
    const char replacements[] = {'{', '}', '\\', '\'', ' ', '\0', '\xff', '9', '-', ';'};
    for (const QString& path : seeds()) {
        const QByteArray seed = load(path);
        SCOPED_TRACE(path.toStdString());
        const int steps = 40;
        for (int i = 1; i <= steps; ++i) {
            const qsizetype pos = seed.size() * i / (steps + 1);
            EXPECT_STREQ(rtftest::checkRtfInput(seed.left(pos)), "") << "truncated at " << pos;
            QByteArray flipped = seed;
            flipped[pos] = replacements[i % sizeof replacements];
            EXPECT_STREQ(rtftest::checkRtfInput(flipped), "") << "byte " << pos;
            QByteArray doubled = seed;
            doubled.insert(pos, seed.mid(pos, 64));
            EXPECT_STREQ(rtftest::checkRtfInput(doubled), "") << "repeat at " << pos;
        }
    }
}

} // namespace
