#pragma once

#include "notch/AbstractDragSessionMonitor.h"
#include "notch/AbstractFullscreenDetector.h"
#include "notch/AbstractMouseTracker.h"

namespace tavik {

// What the notch manager uses until the desktop-wide pointer, drag and full-screen watchers
// exist: no events from other applications' windows (each panel still reports its own), no
// drag interest, no full-screen display.

class AbsentMouseTracker final : public AbstractMouseTracker {
public:
    void start() override {}
};

class AbsentDragSessionMonitor final : public AbstractDragSessionMonitor {
public:
    NotchDropTarget::Interest update(PointerEventType, QPointF) override { return NotchDropTarget::Interest::None; }
};

class AbsentFullscreenDetector final : public AbstractFullscreenDetector {
public:
    void start() override {}
    QSet<quint32> fullscreenDisplays() const override { return {}; }
};

} // namespace tavik
