/*
 * Decides for each display on its own, in two passes over the windows: the first looks for a menu
 * bar, the second for a covering window. Edges are compared with small tolerances.
 */
#include "FullscreenScan.h"

#include <cmath>

namespace tavik {

QSet<quint32> scanFullscreen(const QList<WindowRecord>& windows, const QList<DisplayRecord>& displays, int menuBarLayer)
{
    QSet<quint32> result;
    if (windows.isEmpty())
        return result;
    for (const DisplayRecord& d : displays) {
        const QRectF& D = d.bounds;
        bool menuBar = false;
        for (const WindowRecord& w : windows) {
            // Displays side by side share a top edge, so the intersection test keeps a neighbour's
            // bar from counting here.
            if (w.layer == menuBarLayer && std::abs(w.bounds.top() - D.top()) < 1 && w.bounds.intersects(D)) {
                menuBar = true;
                break;
            }
        }
        for (const WindowRecord& w : windows) {
            if (w.layer != kNormalWindowLayer)
                continue;
            const QRectF& b = w.bounds;
            // QRectF's bottom() is top + height, the edge itself.
            const bool covers = std::abs(b.left() - D.left()) < 2 && std::abs(b.width() - D.width()) < 2
                && std::abs(b.bottom() - D.bottom()) < 1 && b.top() <= D.top() + d.safeAreaTop + 1;
            if (!covers)
                continue;
            if (!menuBar)
                result.insert(d.displayID);
            // The first covering window settles the display. With top 0, height 1080 and inset 32,
            // a window from 32 to 1080 covers it, while one starting at 34 does not.
            break;
        }
    }
    return result;
}

} // namespace tavik
