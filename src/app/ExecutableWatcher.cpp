/*
 * Watches one file through inotify and reports its loss or change once per start. A second
 * descriptor, opened with O_PATH, stays on the original inode, so its link count can be read after
 * the path is gone or names another file. Events arrive through a socket notifier on the event
 * loop; the first real change ends the watch and then runs the callback.
 */
#include "ExecutableWatcher.h"

#include "app/core/Log.h"

#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavik {

ExecutableWatcher::ExecutableWatcher(std::optional<QString> path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

ExecutableWatcher::~ExecutableWatcher() { stop(); }

std::optional<QString> ExecutableWatcher::runningExecutable()
{
    const QString target = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (target.isEmpty())
        return std::nullopt;
    return target;
}

void ExecutableWatcher::start(std::function<void()> onChange)
{
    // A call while already watching is ignored and keeps the first callback; without a path there
    // is nothing to watch.
    if (notifier_ || !path_)
        return;
    const QByteArray path = QFile::encodeName(*path_);
    file_ = ::open(path.constData(), O_PATH | O_CLOEXEC);
    int error = file_ < 0 ? errno : 0;
    if (!error) {
        inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify_ < 0 || inotify_add_watch(inotify_, path.constData(),
                                IN_ATTRIB | IN_MODIFY | IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT) < 0)
            error = errno;
    }
    // Either descriptor may be open at this point; stop closes whichever is, and a later start can
    // try again.
    if (error) {
        SharedLoggers::app().error("Couldn't watch the app's executable: %s", QString::fromUtf8(strerror(error)));
        stop();
        return;
    }
    onChange_ = std::move(onChange);
    notifier_ = new QSocketNotifier(inotify_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ExecutableWatcher::readEvents);
}

void ExecutableWatcher::readEvents()
{
    // The kernel writes inotify_event records into this buffer, so it needs their alignment for
    // the cast below.
    alignas(inotify_event) char buffer[4096];
    bool changed = false;
    for (;;) {
        // The descriptor is non-blocking: once the queue is empty, read fails and the loop ends
        // instead of stalling the main loop.
        const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t offset = 0; offset < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + offset);
            if (e->mask & (IN_MODIFY | IN_MOVE_SELF | IN_DELETE_SELF | IN_UNMOUNT | IN_IGNORED))
                changed = true;
            if (e->mask & IN_ATTRIB) {
                // An unlink, or a rename over the file, leaves the inode without links while
                // the process still holds it.
                struct stat st {};
                // IN_ATTRIB also comes for a mere permission or timestamp change, which leaves the
                // link count at 1 and is not reported; unlinking the only name takes it to 0.
                if (fstat(file_, &st) != 0 || st.st_nlink == 0)
                    changed = true;
            }
            // Records vary in length: the fixed header is followed by len bytes of name.
            offset += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    if (!changed || !notifier_)
        return;
    // The callback is taken out and the watch stopped before it runs, so it may call start again;
    // no member is touched after it.
    auto callback = std::move(onChange_);
    stop();
    if (callback)
        callback();
}

void ExecutableWatcher::stop()
{
    // The notifier goes before its descriptor is closed, so the event loop never polls a closed
    // one.
    delete notifier_;
    notifier_ = nullptr;
    if (inotify_ >= 0)
        ::close(inotify_);
    if (file_ >= 0)
        ::close(file_);
    inotify_ = file_ = -1;
}

} // namespace tavik
