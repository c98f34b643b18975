#pragma once

#include <QPainterPath>
#include <QRegion>

#include <memory>

class QWindow;

namespace tavik {

// The part of a window that exists on screen: outside its bounding shape the window is neither
// drawn nor clicked, and what lies below shows. Without a compositing manager this is the only
// way to give a window an outline other than its rectangle (with hard, pixel-sized edges).
class WindowBoundingShape {
public:
    virtual ~WindowBoundingShape() = default;
    // The region is in the window's native pixels. False when the window has no native window
    // yet or the shape cannot be set.
    virtual bool set(QWindow& window, const QRegion& nativeRegion) = 0;
    // Back to the whole window.
    virtual void clear(QWindow& window) = 0;
};

// The native pixels whose centres lie inside the path (non-zero fill), within the bounds (the
// window's native rectangle); the path is in logical coordinates, which the device pixel ratio
// scales to native pixels.
QRegion nativePixelRegion(const QPainterPath& path, qreal devicePixelRatio, const QRect& nativeBounds);

// X11 bounding shapes (the SHAPE extension) on Qt's own connection. Elsewhere, or without the
// extension, windows keep their rectangle, which the log says once.
std::unique_ptr<WindowBoundingShape> makeWindowBoundingShape();

} // namespace tavik
