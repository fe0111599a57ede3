#pragma once

// Half the machine's cores kept busy by child processes that spin, so the
// figures of a benchmark under load do not count the load's own CPU time.
#include <csignal>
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
            const pid_t pid = fork();
            if (pid == 0) {
                volatile unsigned long k = 0;
                for (;;)
                    k = k + 1;
            }
            if (pid > 0)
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
