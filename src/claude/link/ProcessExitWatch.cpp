/*
 * Watches one process through a pidfd and calls onExit_ once when it ends. The constructor creates
 * the notifier only if the process is still running, so the notifier's presence is what isWatching
 * tests.
 */
#include "claude/link/ProcessExitWatch.h"

#include <QSocketNotifier>

#include <cerrno>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavik {

ProcessExitWatch::ProcessExitWatch(qint32 pid, std::function<void(qint32)> onExit) : pid_(pid), onExit_(std::move(onExit))
{
    if (pid <= 0)
        return;
#ifdef SYS_pidfd_open
    fd_ = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#endif
    if (fd_ < 0)
        return;
    // A pidfd is readable once its process has exited, reaped or not.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        // A pidfd stays readable after the exit, so an enabled notifier would fire again on each
        // turn of the loop.
        notifier_->setEnabled(false);
        const std::function<void(qint32)> report = onExit_;
        onExit_ = nullptr;
        if (report)
            report(pid_);
    });
}

ProcessExitWatch::~ProcessExitWatch()
{
    notifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

void ProcessExitWatch::dispose()
{
    // Dropped first, so that no exit is reported between here and the deletion.
    onExit_ = nullptr;
    if (notifier_)
        notifier_->setEnabled(false);
    deleteLater();
}

} // namespace tavik
