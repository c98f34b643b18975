#pragma once

#include "notch/FullscreenScan.h"

#include <functional>
#include <optional>

namespace tavik {

// The desktop's windows and displays for the full-screen scan, and the moments worth a scan.
class DesktopWindowList {
public:
    virtual ~DesktopWindowList() = default;
    // Called when the current desktop, the active window, the stacking order or the active
    // window's state or geometry changed.
    std::function<void()> onTrigger = [] {};
    virtual void start() = 0;
    // The on-screen windows front to back; none when the list cannot be read.
    virtual std::optional<QList<WindowRecord>> windows() const = 0;
    virtual QList<DisplayRecord> displays() const = 0;
};

} // namespace tavik
