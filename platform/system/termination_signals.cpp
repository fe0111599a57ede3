/*
 * Turns the three signals into event-loop calls through a global socket pair. The constructor
 * makes the pair, watches its reading end and installs onSignal, which writes each signal's number
 * as one byte. readSignals passes each byte to the callback. The destructor restores the earlier
 * handlers and resets the pair to -1, so a later object can start.
 */
#include "platform/system/termination_signals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::array kSignals{SIGTERM, SIGHUP, SIGINT};

int g_fds[2] = {-1, -1}; // written by the handler, read by the event loop
struct sigaction g_previous[kSignals.size()];

void onSignal(int signal)
{
    // The write may change errno under the interrupted code, so it is put back.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds requests enough; the write never blocks.
    [[maybe_unused]] const ssize_t n = ::write(g_fds[0], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> arrived, QObject* parent)
    : QObject(parent)
    , arrived_(std::move(arrived))
{
    // A pair already made means another object is live; then, or when socketpair fails, nothing is
    // installed and active() stays false.
    if (g_fds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(g_fds[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readSignals(); });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
}

TerminationSignals::~TerminationSignals()
{
    if (!notifier_)
        return;
    // Handlers go back before the close, so no signal writes to a closed descriptor.
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    notifier_.reset();
    ::close(g_fds[0]);
    ::close(g_fds[1]);
    g_fds[0] = g_fds[1] = -1;
}

void TerminationSignals::readSignals()
{
    unsigned char bytes[16];
    for (;;) {
        // Loops until the non-blocking socket is empty, so one activation handles every queued
        // signal.
        const ssize_t n = ::read(g_fds[1], bytes, sizeof bytes);
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            if (arrived_)
                arrived_(bytes[i]);
    }
}

} // namespace platform
