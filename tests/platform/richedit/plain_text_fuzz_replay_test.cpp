// Replays the committed seeds of the plain-text fuzz target, cut short, with
// a byte changed and with a stretch repeated at places spread over each,
// through the properties the target checks: under the sanitizer build this
// gives CI the target's coverage without a fuzzer.
#include "tests/platform/richedit/plain_text_fuzz_check.h"
#include "tests/support/seed_mutations.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(PlainTextFuzzReplay, SeedsCutShortOrChangedHoldEveryProperty)
{
    const QDir dir(QStringLiteral(ORVELLO_SOURCE_DIR "/tests/platform/richedit/fuzz/plain_text"));
    const QStringList seeds = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(seeds.size(), 8);
    // Line ends, marks' bytes, lead and stray bytes of UTF-8, a control character.
    const char replacements[] = {'\r', '\n', '\xEF', '\xBB', '\xBF', '\xFF', '\xFE', '\x80', '\xF0', '\0', '\x0B', 'a'};
    for (const QString& name : seeds) {
        SCOPED_TRACE(name.toStdString());
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray seed = file.readAll();
        EXPECT_STREQ(plaintexttest::checkPlainTextInput(seed), "");
        testsupport::expectMutationsHold(seed, 24, replacements, 16, plaintexttest::checkPlainTextInput);
    }
}

} // namespace
