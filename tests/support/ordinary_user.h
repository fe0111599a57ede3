#pragma once

// Permission bits do not stop root, and CI runs the tests as root: a test of
// a read-only folder runs its check as the unprivileged user "nobody" in a
// child process there, and directly otherwise.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace testsupport {

// check returns an empty string when all is well, else what went wrong. It
// must make its own temporary files: the child cannot enter root's.
inline void expectAsOrdinaryUser(const std::function<std::string()>& check)
{
    if (geteuid() != 0) {
        EXPECT_EQ(check(), "");
        return;
    }
    GTEST_FLAG_SET(death_test_style, "fast"); // a forked child that runs check right here
    EXPECT_EXIT(
        {
            const passwd* nobody = ::getpwnam("nobody");
            const uid_t uid = nobody ? nobody->pw_uid : 65534;
            const gid_t gid = nobody ? nobody->pw_gid : 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || geteuid() == 0) {
                std::fputs("could not become an unprivileged user", stderr);
                std::_Exit(2);
            }
            const std::string failure = check();
            if (!failure.empty()) {
                std::fputs(failure.c_str(), stderr);
                std::_Exit(1);
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace testsupport
