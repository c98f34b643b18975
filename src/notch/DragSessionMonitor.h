#pragma once

#include "notch/AbstractDragSessionMonitor.h"

#include <QPointF>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tavik {

// The desktop's drag-and-drop data: a count that moves on whenever a drag puts new data up,
// and the types that drag offers.
class DragPasteboard {
public:
    virtual ~DragPasteboard() = default;
    virtual int changeCount() = 0;
    virtual QStringList types() = 0;
};

// Watches each left-button gesture: when the drag data changes while the button is down, the
// drop target is asked once about the dragged types and its answer holds until the button comes
// up; a gesture that puts up no data within 12 drag events or 40 points is given up.
class DragSessionMonitor final : public AbstractDragSessionMonitor {
public:
    static constexpr int kMaxChecks = 11;
    static constexpr double kMaxDistance = 40;

    struct Gesture {
        int baseline = 0;
        QPointF origin;
        int checks = 0;
        bool isDecided = false;
    };

    // Without a pasteboard no drag data is ever seen.
    explicit DragSessionMonitor(std::unique_ptr<DragPasteboard> pasteboard = nullptr);
    ~DragSessionMonitor() override;

    std::function<int()> changeCount;
    std::function<QStringList()> types;

    NotchDropTarget::Interest update(PointerEventType type, QPointF position) override;
    NotchDropTarget::Interest interest() const { return interest_; }
    const std::optional<Gesture>& gesture() const { return gesture_; }

private:
    std::unique_ptr<DragPasteboard> pasteboard_;
    NotchDropTarget::Interest interest_ = NotchDropTarget::Interest::None;
    std::optional<Gesture> gesture_;
};

} // namespace tavik
