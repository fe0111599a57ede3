#include "platform/system/single_instance.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>

using platform::LockFileSingleInstance;

namespace {
QString uniqueName()
{
    return QStringLiteral("orvello-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}
} // namespace

TEST(SingleInstance, SecondStartIsDetectedUntilTheFirstEnds)
{
    const QString name = uniqueName();
    auto first = std::make_unique<LockFileSingleInstance>(name);
    ASSERT_TRUE(first->claim());
    EXPECT_TRUE(first->claim()); // asking again keeps the claim

    LockFileSingleInstance second(name);
    EXPECT_FALSE(second.claim());

    first.reset();
    EXPECT_TRUE(second.claim());
    EXPECT_FALSE(LockFileSingleInstance(name).claim());
}

// An instance that crashed leaves its lock file behind, naming a process that
// no longer exists: the next start takes the claim at once.
TEST(SingleInstance, LockOfACrashedInstanceDoesNotBlock)
{
    const QString name = uniqueName();
    LockFileSingleInstance next(name);

    // A genuine lock file's content, with the process id of a finished process.
    QString content;
    {
        QLockFile sample(next.lockPath() + ".sample");
        ASSERT_TRUE(sample.tryLock(0));
        QFile f(next.lockPath() + ".sample");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        content = QString::fromUtf8(f.readAll());
    }
    QProcess finished;
    finished.start("true", {});
    ASSERT_TRUE(finished.waitForStarted(10000));
    const qint64 deadPid = finished.processId();
    ASSERT_TRUE(finished.waitForFinished(10000));
    ASSERT_GT(deadPid, 0);
    QStringList lines = content.split('\n');
    ASSERT_GE(lines.size(), 2);
    lines[0] = QString::number(deadPid);
    {
        QFile stale(next.lockPath());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write(lines.join('\n').toUtf8());
    }

    EXPECT_TRUE(next.claim());
}
