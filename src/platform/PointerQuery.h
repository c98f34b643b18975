#pragma once

#include <QPoint>
#include <QPointF>

#include <memory>
#include <optional>

namespace tavik {

// Where the pointer is on the desktop, in Qt's global coordinates, whichever application's
// window it is over.
class PointerQuery {
public:
    virtual ~PointerQuery() = default;
    virtual std::optional<QPointF> position() const = 0;
    // Whether any mouse button is held down, in whichever application's window.
    virtual bool buttonsHeld() const = 0;
};

// A position on the X root window in Qt's global coordinates.
QPointF fromNativePosition(QPoint native);

// X11: asks the server (QueryPointer), which knows the position after warps too. Elsewhere:
// what Qt's cursor reports.
std::unique_ptr<PointerQuery> makePointerQuery();

} // namespace tavik
