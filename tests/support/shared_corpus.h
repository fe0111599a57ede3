#pragma once

// The shared folder of files written by other programs. It sits beside the
// checkout (ORVELLO_SHARED_DIR as the build defines it); the environment
// variable ORVELLO_SHARED_DIR points elsewhere (a worktree in another folder).
// CI always has it, so there a missing corpus fails the test that needs it;
// elsewhere the test is skipped, saying where it looked.

#include <QDir>
#include <QString>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace testsupport {

inline QString sharedDir()
{
    const QString env = qEnvironmentVariable("ORVELLO_SHARED_DIR");
    return env.isEmpty() ? QStringLiteral(ORVELLO_SHARED_DIR) : env;
}

inline QString rtfCorpusDir()
{
    return sharedDir() + QStringLiteral("/corpus/rtf");
}

inline bool inCi()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

// Why the RTF corpus cannot be read, or nothing when it holds RTF files.
inline std::optional<std::string> missingRtfCorpus()
{
    const QString dir = rtfCorpusDir();
    if (!QDir(dir).entryList({QStringLiteral("*.rtf")}, QDir::Files).isEmpty())
        return std::nullopt;
    return "no RTF corpus at " + dir.toStdString() + " (set ORVELLO_SHARED_DIR to the shared folder)";
}

} // namespace testsupport

#define REQUIRE_RTF_CORPUS()                                                 \
    do {                                                                     \
        if (const auto missing_ = testsupport::missingRtfCorpus()) {         \
            if (testsupport::inCi())                                         \
                FAIL() << *missing_ << "; CI has it beside the clone";       \
            GTEST_SKIP() << *missing_;                                       \
        }                                                                    \
    } while (false)
