#pragma once

// Half the machine's cores kept busy by child processes that spin, so the
// figures of a benchmark under load do not count the load's own CPU time.
// The children are shells, not forks of the benchmark: a fork shares its
// pages until written, and every first write of the measured program after
// the fork would pay a copy.
#include <algorithm>
#include <csignal>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace benchload {

class BackgroundLoad {
public:
    explicit BackgroundLoad(bool on)
    {
        if (!on)
            return;
        const unsigned n = std::max(1u, std::thread::hardware_concurrency() / 2);
        for (unsigned i = 0; i < n; ++i) {
            char sh[] = "/bin/sh", c[] = "-c", loop[] = "while :; do :; done";
            char* argv[] = {sh, c, loop, nullptr};
            pid_t pid = -1;
            if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) == 0)
                children_.push_back(pid);
        }
    }
    ~BackgroundLoad()
    {
        for (pid_t pid : children_)
            kill(pid, SIGKILL);
        for (pid_t pid : children_)
            waitpid(pid, nullptr, 0);
    }
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

    int processes() const { return int(children_.size()); }

private:
    std::vector<pid_t> children_;
};

} // namespace benchload
