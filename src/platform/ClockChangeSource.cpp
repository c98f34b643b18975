/*
 * Watches for sets of the system clock through a timer descriptor in the event loop. Setting the
 * clock cancels the armed timer and makes the descriptor readable; readable() then arms it again
 * and posts the notification. If the setup fails, fd_ stays at -1 and nothing is watched.
 */
#include "ClockChangeSource.h"

#include "app/core/Log.h"
#include "app/core/NotificationCenter.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tavik {

ClockChangeSource::ClockChangeSource(NotificationCenter& center, QObject* parent) : QObject(parent), center_(center)
{
    fd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0 || !arm()) {
        SharedLoggers::app().error("Can't watch for changes of the system clock: %{public}s", QString::fromUtf8(strerror(errno)));
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ClockChangeSource::readable);
}

ClockChangeSource::~ClockChangeSource()
{
    // The notifier goes first, so that it never watches a closed descriptor.
    delete notifier_;
    if (fd_ >= 0)
        ::close(fd_);
}

bool ClockChangeSource::arm()
{
    // An absolute expiry far ahead (the year 2200): the timer never fires, it is only cancelled
    // by clock sets.
    itimerspec spec{};
    spec.it_value.tv_sec = 7258118400;
    return timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) == 0;
}

void ClockChangeSource::readable()
{
    uint64_t expirations = 0;
    const ssize_t n = ::read(fd_, &expirations, sizeof expirations);
    if (n < 0 && errno == EAGAIN)
        return;
    // Worked out before arm(), whose system call may overwrite errno. An ordinary expiry would
    // only re-arm the timer, without a notification.
    const bool changed = n < 0 && errno == ECANCELED;
    if (!arm())
        SharedLoggers::app().error("Can't watch for changes of the system clock: %{public}s", QString::fromUtf8(strerror(errno)));
    if (changed)
        center_.post(kSystemClockDidChangeNotification);
}

} // namespace tavik
