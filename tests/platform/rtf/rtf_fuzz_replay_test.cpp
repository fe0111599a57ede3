// Replays the committed fuzz seeds, and simple mutations of them, through the
// properties the fuzz target checks; under the sanitizer build this gives CI
// the fuzz target's coverage without a fuzzer.
#include "fuzz_check.h"
#include "tests/support/seed_mutations.h"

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
        testsupport::expectMutationsHold(seed, 40, replacements, 64, rtftest::checkRtfInput);
    }
}

} // namespace
