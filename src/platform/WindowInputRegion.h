#pragma once

#include <QRegion>

#include <memory>

class QWindow;

namespace tavik {

// Where a window takes pointer input; clicks anywhere else in it reach the windows below.
class WindowInputRegion {
public:
    virtual ~WindowInputRegion() = default;
    // The region is in the window's own coordinates. Applies at once to a window that has a
    // native window; some window managers drop it when they map a window, so apply it again
    // after every show.
    virtual void apply(QWindow& window, const QRegion& region) = 0;
};

// X11 input shapes (the SHAPE extension). Elsewhere, or without the extension, the whole window
// takes input, which the log says once.
std::unique_ptr<WindowInputRegion> makeWindowInputRegion();

} // namespace tavik
