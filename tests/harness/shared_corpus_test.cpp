/*
 * Checks that the shared corpus helpers look for the RTF corpus in corpus/rtf under the folder
 * that ORVELLO_SHARED_DIR names, report it missing both when that folder is absent and when it is
 * empty, and accept it once it holds an .rtf file. ScopedEnv sets each variable for one test only,
 * so the tests do not change the environment of the tests that run after them.
 */
#include "tests/support/shared_corpus.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>

namespace {

// An environment variable set for one scope, then as it was.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name)
    {
        // The old value is kept only if the variable was set, so the destructor can unset a
        // variable that was unset before, rather than leaving it set to an empty value.
        if (qEnvironmentVariableIsSet(name))
            old_ = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }
    // Without a copy, no two objects can restore the same variable.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> old_;
};

// A fatal failure returns from the function it is in, so the macro sits in a void function of its
// own for EXPECT_FATAL_FAILURE to run and observe.
void requireCorpus()
{
    REQUIRE_RTF_CORPUS();
}

TEST(SharedCorpus, IsFoundWhereTheEnvironmentPointsAndOnlyWithRtfFilesInIt)
{
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    const ScopedEnv dir("ORVELLO_SHARED_DIR", shared.path().toUtf8());
    const QString corpus = shared.path() + QStringLiteral("/corpus/rtf");
    EXPECT_EQ(testsupport::rtfCorpusDir(), corpus);

    const auto missing = testsupport::missingRtfCorpus();
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->find(corpus.toStdString()), std::string::npos) << "it says where it looked";
    // The folder is created empty first, so that a folder existing and a folder holding files are
    // checked as separate cases.
    ASSERT_TRUE(QDir().mkpath(corpus));
    EXPECT_TRUE(testsupport::missingRtfCorpus()) << "an empty folder is no corpus";
    QFile file(corpus + QStringLiteral("/a.rtf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1 a}");
    file.close();
    EXPECT_FALSE(testsupport::missingRtfCorpus());
}

TEST(SharedCorpus, AMissingCorpusFailsInCi)
{
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    const ScopedEnv dir("ORVELLO_SHARED_DIR", shared.path().toUtf8());
    // With CI set, a missing corpus must be a fatal failure whose message starts by saying where
    // it looked.
    const ScopedEnv ci("CI", "true");
    EXPECT_FATAL_FAILURE(requireCorpus(), "no RTF corpus at");
}

} // namespace
