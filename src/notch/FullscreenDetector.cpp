/*
 * Keeps a cached set of displays and reports when a new scan differs from it. Each trigger scans
 * at once and books a second scan, and both go through check(), which stays silent when nothing
 * changed. Callbacks hold a weak reference to alive_, so one that runs after destruction does
 * nothing.
 */
#include "FullscreenDetector.h"

namespace tavik {

FullscreenDetector::FullscreenDetector(Scheduler& scheduler, std::unique_ptr<DesktopWindowList> windows)
    : scheduler_(scheduler), windows_(std::move(windows))
{
}

FullscreenDetector::~FullscreenDetector() = default;

void FullscreenDetector::start()
{
    if (started_)
        return;
    started_ = true;
    const std::weak_ptr<bool> alive = alive_;
    windows_->onTrigger = [this, alive] {
        if (alive.lock())
            scheduleRecheck();
    };
    windows_->start();
    scheduleRecheck();
}

void FullscreenDetector::scheduleRecheck()
{
    check();
    const std::weak_ptr<bool> alive = alive_;
    recheckTask_ = scheduler_.after(kRecheckDelay, [this, alive] {
        if (alive.lock())
            check();
    });
}

void FullscreenDetector::check()
{
    QSet<quint32> now = scan();
    if (now == fullscreenDisplays_)
        return;
    // Stored before the callback, so a listener that reads fullscreenDisplays() gets the new set.
    fullscreenDisplays_ = std::move(now);
    onChange();
}

QSet<quint32> FullscreenDetector::scan() const
{
    const std::optional<QList<WindowRecord>> windows = windows_->windows();
    // An unreadable list counts as no full-screen display, so check() then clears a set that was
    // not empty.
    if (!windows)
        return {};
    return scanFullscreen(*windows, windows_->displays());
}

} // namespace tavik
