/*
 * Turns pointer events into a drag interest by comparing a change counter with its value at the
 * press. A press stores that baseline, left drags test against it, and a release or plain move
 * clears gesture and answer together. The answer is kept between calls, so other drag events
 * return it unchanged.
 */
#include "DragSessionMonitor.h"

#include <cmath>

namespace tavik {

DragSessionMonitor::DragSessionMonitor(std::unique_ptr<DragPasteboard> pasteboard) : pasteboard_(std::move(pasteboard))
{
    DragPasteboard* p = pasteboard_.get();
    changeCount = [p] { return p ? p->changeCount() : 0; };
    types = [p] { return p ? p->types() : QStringList{}; };
}

DragSessionMonitor::~DragSessionMonitor() = default;

NotchDropTarget::Interest DragSessionMonitor::update(PointerEventType type, QPointF p)
{
    using Interest = NotchDropTarget::Interest;
    switch (type) {
    case PointerEventType::LeftMouseDown:
        interest_ = Interest::None;
        gesture_.reset();
        if (isEnabled())
            gesture_ = Gesture{changeCount(), p, 0, false};
        break;
    case PointerEventType::LeftMouseUp:
    case PointerEventType::MouseMoved:
        gesture_.reset();
        interest_ = Interest::None;
        break;
    case PointerEventType::LeftMouseDragged: {
        if (!gesture_ || gesture_->isDecided)
            break;
        Gesture& g = *gesture_;
        ++g.checks;
        const QPointF d = p - g.origin;
        const double distance = std::sqrt(d.x() * d.x() + d.y() * d.y());
        // The counter is tested before the limits, so data that appears on the very event crossing
        // a limit is still classified. With no change the 12th check gives up, as 12 > 11.
        if (changeCount() == g.baseline) {
            g.isDecided = g.checks > kMaxChecks || distance > kMaxDistance;
        } else {
            interest_ = classify(types());
            g.isDecided = true;
        }
        break;
    }
    case PointerEventType::RightMouseDragged:
    case PointerEventType::OtherMouseDragged:
        break;
    }
    return interest_;
}

} // namespace tavik
