// Replays the committed seeds of the Word fuzz targets, cut short and with a
// byte changed at places spread over each, through the properties the
// targets check: in the test build (bounds asserts on, AddressSanitizer)
// that gives CI their coverage without a fuzzer.
#include "tests/platform/system/word_fuzz_check.h"
#include "tests/support/seed_mutations.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(WordFuzzReplay, SeedsCutShortOrChangedHoldEveryProperty)
{
    const struct {
        const char* folder;
        const char* (*check)(const QByteArray&);
    } targets[] = {
        {"content", wordtest::checkContentInput},
        {"flat_xml", wordtest::checkFlatXmlInput},
        {"web_archive", wordtest::checkWebArchiveInput},
    };
    const char replacements[] = {'\0', '\xFF', '<', '>', '/', '-', '\n', '=', 'P', '\x06'};
    for (const auto& target : targets) {
        const QDir dir(QStringLiteral(ORVELLO_SOURCE_DIR "/tests/platform/system/fuzz/") + target.folder);
        const QStringList seeds = dir.entryList(QDir::Files, QDir::Name);
        ASSERT_GE(seeds.size(), 8) << target.folder;
        for (const QString& name : seeds) {
            SCOPED_TRACE((dir.dirName() + u'/' + name).toStdString());
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray seed = file.readAll();
            EXPECT_STREQ(target.check(seed), "");
            testsupport::expectMutationsHold(seed, 40, replacements, 0, target.check);
        }
    }
}

} // namespace
