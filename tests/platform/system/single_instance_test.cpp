#include "platform/system/single_instance.h"

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QUuid>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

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

// A process whose files may not grow (ulimit -f 0; a full disk or quota
// fails the same write) cannot write the lock: that is no running copy.
TEST(SingleInstance, ALockThatCannotBeWrittenIsNoRunningCopy)
{
    struct NoFileGrowth {
        NoFileGrowth()
        {
            oldHandler = std::signal(SIGXFSZ, SIG_IGN); // else the write ends the process
            getrlimit(RLIMIT_FSIZE, &old);
            rlimit none = old;
            none.rlim_cur = 0;
            setrlimit(RLIMIT_FSIZE, &none);
        }
        ~NoFileGrowth()
        {
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        }
        rlimit old{};
        void (*oldHandler)(int) = nullptr;
    };

    const QString name = uniqueName();
    LockFileSingleInstance running(name);
    ASSERT_TRUE(running.claim());
    EXPECT_TRUE(running.claimProblem().isEmpty());

    const QString other = uniqueName();
    LockFileSingleInstance unguarded(other);
    LockFileSingleInstance second(name);
    bool unguardedRuns = false;
    bool secondRuns = true;
    {
        NoFileGrowth limit;
        unguardedRuns = unguarded.claim();
        secondRuns = second.claim();
    }
    EXPECT_TRUE(unguardedRuns);
    EXPECT_THAT(unguarded.claimProblem().toStdString(),
                ::testing::AllOf(::testing::HasSubstr(unguarded.lockPath().toStdString()),
                                 ::testing::HasSubstr("File too large")));
    EXPECT_FALSE(QFile::exists(unguarded.lockPath())); // no empty lock left to block the next start
    // A copy that does run is still found by its lock.
    EXPECT_FALSE(secondRuns);
    EXPECT_TRUE(second.claimProblem().isEmpty());

    // Once the lock can be written, the next claim takes it.
    EXPECT_TRUE(unguarded.claim());
    EXPECT_TRUE(unguarded.claimProblem().isEmpty());
    EXPECT_FALSE(LockFileSingleInstance(other).claim());
}
