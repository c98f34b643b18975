/*
 * Turns raw inotify events on a folder into one Batch of flags per wake-up of the event loop. The
 * constructor opens the descriptor, adds the watches and ties a QSocketNotifier to them; each
 * activation runs readEvents, which drains the descriptor and calls onBatch_ at most once. If
 * construction fails, failure_ and error_ hold the reason, no notifier exists and nothing is
 * reported.
 */
#include "claude/link/FolderWatch.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace tavik {

namespace {

constexpr uint32_t kSelfGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

} // namespace

FolderWatch::FolderWatch(const QString& folder, Mode mode, std::function<void(const Batch&)> onBatch)
    : onBatch_(std::move(onBatch))
{
    // Non-blocking mode lets readEvents read until the queue is empty without hanging the main
    // loop.
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        failure_ = Failure::CannotCreate;
        return;
    }
    const uint32_t entries = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
    const uint32_t mask = mode == Mode::Contents ? entries | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB : entries;
    const QByteArray path = QFile::encodeName(folder);
    folderWatch_ = ::inotify_add_watch(fd_, path.constData(), mask | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (folderWatch_ < 0) {
        // Saved before close, which may overwrite errno.
        error_ = errno;
        failure_ = Failure::CannotStart;
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // For "/a/b/c" the loop below adds "/a/b" and "/a", and stops before the root.
    if (mode == Mode::Contents) {
        // A folder above that is renamed takes the watched one along; only its own moves and
        // deletions matter.
        for (qsizetype slash = path.lastIndexOf('/'); slash > 0; slash = path.lastIndexOf('/', slash - 1))
            ::inotify_add_watch(fd_, path.left(slash).constData(), IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &FolderWatch::readEvents);
}

FolderWatch::~FolderWatch()
{
    // The notifier must go before the descriptor it listens on is closed.
    notifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

void FolderWatch::dispose()
{
    // An activation that still arrives before the deferred deletion then finds no callback.
    onBatch_ = nullptr;
    if (notifier_)
        notifier_->setEnabled(false);
    deleteLater();
}

void FolderWatch::readEvents()
{
    alignas(inotify_event) char buffer[16384];
    Batch batch;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Records vary in length: a fixed header, then e->len bytes of name.
        for (ssize_t offset = 0; offset < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + offset);
            if (e->mask & IN_Q_OVERFLOW)
                batch.overflowed = true;
            else if (e->mask & kSelfGone)
                batch.gone = true;
            else if (e->wd == folderWatch_)
                batch.changed = true;
            offset += ssize_t(sizeof(inotify_event) + e->len);
        }
    }
    if (!batch.changed && !batch.gone && !batch.overflowed)
        return;
    // A copy: the callback may dispose of this watch.
    const std::function<void(const Batch&)> report = onBatch_;
    if (report)
        report(batch);
}

} // namespace tavik
