#pragma once

#include <QList>
#include <QRectF>
#include <QSet>

namespace tavik {

// One window of the desktop as the full-screen scan sees it, in Qt's global coordinates.
struct WindowRecord {
    int layer = 0;
    QRectF bounds;
    bool operator==(const WindowRecord&) const = default;
};

// One display: its id, its frame in Qt's global coordinates and the inset of a camera housing.
struct DisplayRecord {
    quint32 displayID = 0;
    QRectF bounds;
    double safeAreaTop = 0;
    bool operator==(const DisplayRecord&) const = default;
};

// The layer of an application's ordinary windows, and the one of the menu bar (on X11: a dock
// along the top of a display).
inline constexpr int kNormalWindowLayer = 0;
inline constexpr int kMenuBarLayer = 24;
// Utility, toolbar, notification and other windows that float over the normal ones.
inline constexpr int kFloatingWindowLayer = 3;

// The displays that show a full-screen application: a normal window, the first in front-to-back
// order that spans the display's width and reaches from the top (or just below the camera
// housing) to the bottom edge, while no menu bar is on that display.
QSet<quint32> scanFullscreen(const QList<WindowRecord>& windows, const QList<DisplayRecord>& displays, int menuBarLayer = kMenuBarLayer);

} // namespace tavik
