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

} // namespace

void QuitSignals::block()
{
    const sigset_t set = quitting();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

QuitSignals::QuitSignals()
    : _fd(-1)
    , _notifier(nullptr)
    , _received(0)
{
    const sigset_t set = quitting();
    _fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (_fd < 0) {
        std::cerr << "pallomex: cannot watch for quitting signals (" << std::strerror(errno)
                  << "); they end the program at once." << std::endl;
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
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

void QuitSignals::read()
{
    signalfd_siginfo info {};
    if (::read(_fd, &info, sizeof info) != static_cast<ssize_t>(sizeof info) || _received != 0)
        return;
    _received = static_cast<int>(info.ssi_signo);
    // The next one is not waited for: this thread takes it with its default action (the other
    // threads keep them blocked, so the kernel hands it here).
    _notifier->setEnabled(false);
    const sigset_t set = quitting();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    if (_quit)
        _quit();
}
