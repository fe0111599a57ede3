/*
 * Checks that writeFileSafely either replaces a file's bytes whole or leaves the old file as it
 * was, and returns a FileWriteResult saying whether it wrote and why not. Each test first puts an
 * old file in a temporary folder. It then makes the write fail by a per-process file size limit, a
 * filled file system, a path under a plain file or a read-only folder. Afterwards it checks the
 * old bytes, the system's error text in the reason, and that no extra file is left in the folder.
 * The helpers use QFile and QDir directly, so the checks do not depend on the code under test.
 */
#include "platform/system/safe_write.h"

#include "tests/support/failing_disk.h"
#include "tests/support/ordinary_user.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::writeFileSafely;

namespace {

// Returns a marker text when the file can't be opened, so that a comparison with expected content
// fails instead of matching an empty array.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// True only when the file opened and every byte was written.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Hidden files are listed too and sorted by name, so a leftover dot-named temporary file shows up
// and the expected lists have a stable order.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Sizes below and above the file buffer: a short file sits in the buffer
// until the commit, where a failed flush used to go unnoticed.
const qsizetype kNewSizes[] = {100, 40000};
// Eleven copies of a fixed text; it differs from the 'o', 'n' and 'f' fills, so any change to the
// old file shows.
const QByteArray kOld = QByteArray("{\\rtf1 the script as it was saved before}").repeated(11);

} // namespace

TEST(SafeWrite, ReplacesAnExistingFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("script.rtf");
    // The 5000-byte old file against a 3-byte new one shows the result is exactly "new", not new
    // bytes over the start of the old ones.
    ASSERT_TRUE(writeBytes(path, QByteArray(5000, 'o')));
    const auto result = writeFileSafely(path, "new");
    EXPECT_TRUE(result.written);
    EXPECT_TRUE(result.reason.isEmpty());
    EXPECT_EQ(readBytes(path), "new");
    EXPECT_EQ(filesIn(dir.path()), QStringList{"script.rtf"});
}

TEST(SafeWrite, AWriteThatFailsPartWayKeepsTheOldFileAndSaysWhy)
{
    for (const qsizetype size : kNewSizes) {
        // Failures name the size being tried.
        SCOPED_TRACE(size);
        QTemporaryDir dir;
        const QString path = dir.filePath("script.rtf");
        ASSERT_TRUE(writeBytes(path, kOld));
        platform::FileWriteResult result;
        {
            // The limit lives only in this block, so it is lifted before the file is read back and
            // listed.
            testsupport::FileSizeLimit limit(64); // 64 bytes reach the disk, then the device refuses
            result = writeFileSafely(path, QByteArray(size, 'n'));
        }
        EXPECT_FALSE(result.written);
        // The expected reason is the system's message for EFBIG, decoded as local 8-bit text.
        EXPECT_EQ(result.reason, QString::fromLocal8Bit(std::strerror(EFBIG)));
        EXPECT_EQ(readBytes(path), kOld);
        EXPECT_EQ(filesIn(dir.path()), QStringList{"script.rtf"}) << "no temporary file left";
    }
}

TEST(SafeWrite, AFullFileSystemKeepsTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    // The test is skipped where the full file system can't be set up in the temporary folder.
    testsupport::FullFileSystem disk(dir.path());
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString path = dir.filePath("script.rtf");
    ASSERT_TRUE(writeBytes(path, kOld));
    // The filler file the disk leaves stays in the folder, which is why the listings below expect
    // it.
    ASSERT_TRUE(disk.fill());
    for (const qsizetype size : kNewSizes) {
        SCOPED_TRACE(size);
        const auto result = writeFileSafely(path, QByteArray(size, 'n'));
        EXPECT_FALSE(result.written);
        EXPECT_EQ(result.reason, QString::fromLocal8Bit(std::strerror(ENOSPC)));
        EXPECT_EQ(readBytes(path), kOld);
        EXPECT_EQ(filesIn(dir.path()), QStringList({".filler", "script.rtf"})) << "no temporary file left";
    }
}

// A disk with a little room left: the write stores part of the bytes, then
// the device refuses. The reason is the device's, not an unknown error.
TEST(SafeWrite, AShortWriteOnAFillingDiskSaysTheDiskIsFull)
{
    QTemporaryDir dir;
    testsupport::FullFileSystem disk(dir.path());
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString path = dir.filePath("script.rtf");
    ASSERT_TRUE(writeBytes(path, kOld));
    // The argument keeps some space free, so the 40000-byte write stores part of its bytes before
    // the device refuses.
    ASSERT_TRUE(disk.fill(16 * 1024));
    const auto result = writeFileSafely(path, QByteArray(40000, 'n'));
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.reason, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    EXPECT_EQ(readBytes(path), kOld);
    EXPECT_EQ(filesIn(dir.path()), QStringList({".filler", "script.rtf"})) << "no temporary file left";
    // The room is still there for a file that fits.
    EXPECT_TRUE(writeFileSafely(path, QByteArray(4000, 'f')).written);
}

// A path under a regular file can't be created; the reason just has to be non-empty, and the plain
// file must keep its bytes.
TEST(SafeWrite, AFolderThatCannotTakeTheFileWritesNothing)
{
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath("plain");
    ASSERT_TRUE(writeBytes(notAFolder, kOld));
    const auto result = writeFileSafely(notAFolder + "/script.rtf", "new");
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(result.reason.isEmpty());
    EXPECT_EQ(readBytes(notAFolder), kOld);
}

TEST(SafeWrite, AReadOnlyFolderWritesNothingAndSaysWhy)
{
    // The lambda reports a failure as a non-empty message and success as an empty string.
    testsupport::expectAsOrdinaryUser([]() -> std::string {
        QTemporaryDir dir;
        if (!dir.isValid())
            return "no temporary folder: " + dir.errorString().toStdString();
        const QString path = dir.filePath("script.rtf");
        if (!writeBytes(path, kOld))
            return "the old file could not be written";
        // The file itself stays writable: it must not be emptied and rewritten in place.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        const auto result = writeFileSafely(path, "new");
        // Write permission is given back before the checks, so the QTemporaryDir can remove its
        // folder when it goes out of scope.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (result.written)
            return "a write into a read-only folder counted as done";
        if (result.reason.isEmpty())
            return "no reason given";
        if (readBytes(path) != kOld)
            return "the old file changed";
        return {};
    });
}
