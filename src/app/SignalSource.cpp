/*
 * Turns signals into calls of a handler on the event loop, where ordinary code may run, unlike in
 * a real signal handler.
 */
#include "SignalSource.h"

#include "app/core/Log.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/signalfd.h>
#include <unistd.h>

namespace tavik {

SignalSource::SignalSource(std::initializer_list<int> signals, std::function<void(int)> handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler))
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : signals)
        sigaddset(&set, s);
    // Blocking comes first: an unblocked signal would take its usual action instead of waiting for
    // the descriptor. Threads started later inherit the mask.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) {
        SharedLoggers::app().error("Can't receive signals: %{public}s", QString::fromUtf8(strerror(errno)));
        // Without a descriptor nobody would read the signals, so they get their usual effect back.
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        signalfd_siginfo info{};
        while (::read(fd_, &info, sizeof info) == ssize_t(sizeof info))
            handler_(int(info.ssi_signo));
    });
}

SignalSource::~SignalSource()
{
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace tavik
