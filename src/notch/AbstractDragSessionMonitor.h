#pragma once

#include "activity/NotchDropTarget.h"
#include "notch/AbstractMouseTracker.h"

#include <QStringList>

#include <functional>

namespace tavik {

// Turns the pointer events into the drop target's interest in the drag under way.
class AbstractDragSessionMonitor {
public:
    virtual ~AbstractDragSessionMonitor() = default;
    // How interested the drop target is in a drag of these types.
    std::function<NotchDropTarget::Interest(const QStringList& types)> classify = [](const QStringList&) {
        return NotchDropTarget::Interest::None;
    };
    // Whether drags are worth watching at all.
    std::function<bool()> isEnabled = [] { return true; };
    virtual NotchDropTarget::Interest update(PointerEventType type, QPointF position) = 0;
};

} // namespace tavik
