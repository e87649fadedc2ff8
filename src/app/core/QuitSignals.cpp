#include "app/core/QuitSignals.h"

#include <QSocketNotifier>

#include <sys/signalfd.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iostream>

namespace {

sigset_t quitting()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// Every signal read from the signalfd: the quitting ones and the commands.
sigset_t watched()
{
    sigset_t set = quitting();
    sigaddset(&set, SIGUSR1);
    return set;
}

} // namespace

void QuitSignals::block()
{
    const sigset_t set = watched();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

QuitSignals::QuitSignals()
    : _fd(-1)
    , _notifier(nullptr)
    , _received(0)
{
    const sigset_t set = watched();
    _fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (_fd < 0) {
        std::cerr << "pallomex: cannot watch for signals (" << std::strerror(errno)
                  << "); quitting signals end the program at once, SIGUSR1 is ignored."
                  << std::endl;
        const sigset_t quit = quitting();
        pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
        return;
    }
    _notifier = new QSocketNotifier(_fd, QSocketNotifier::Read, this);
    connect(_notifier, &QSocketNotifier::activated, this, &QuitSignals::read);
}

QuitSignals::~QuitSignals()
{
    if (_fd >= 0)
        ::close(_fd);
}

void QuitSignals::onCommand(int signal, std::function<void()> action)
{
    _commands[signal] = std::move(action);
    if (_commands[signal] && _waiting.erase(signal) != 0)
        _commands[signal]();
}

void QuitSignals::command(int signal)
{
    const auto found = _commands.find(signal);
    if (found == _commands.end() || !found->second) {
        _waiting.insert(signal);
        return;
    }
    // A copy: the action may set another.
    const std::function<void()> action = found->second;
    action();
}

void QuitSignals::read()
{
    signalfd_siginfo info {};
    while (::read(_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        const int signal = static_cast<int>(info.ssi_signo);
        const sigset_t quit = quitting();
        if (!sigismember(&quit, signal)) {
            command(signal);
            continue;
        }
        if (_received != 0) {
            // A second quitting signal, read before its default action was back: it ends the
            // program now, as one that came later would.
            std::signal(signal, SIG_DFL);
            ::raise(signal);
            continue;
        }
        _received = signal;
        // The next one is not waited for: this thread takes it with its default action (the other
        // threads keep them blocked, so the kernel hands it here).
        pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
        if (_quit)
            _quit();
    }
}
