#pragma once

#include <QPointF>

#include <functional>

namespace tavik {

// The pointer events the notch follows anywhere on the desktop.
enum class PointerEventType { LeftMouseDown, LeftMouseUp, MouseMoved, LeftMouseDragged, RightMouseDragged, OtherMouseDragged };

// Reports pointer moves, left-button presses and releases and drags anywhere on the desktop,
// with the pointer's position in Qt's global coordinates.
class AbstractMouseTracker {
public:
    virtual ~AbstractMouseTracker() = default;
    std::function<void(QPointF position, PointerEventType type)> onMove = [](QPointF, PointerEventType) {};
    // Starts reporting; a second call changes nothing.
    virtual void start() = 0;
};

} // namespace tavik
