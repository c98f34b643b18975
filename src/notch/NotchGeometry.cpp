#include "NotchGeometry.h"

namespace tavik {

NotchGeometry NotchGeometry::make(const ScreenInfo& screen, bool simulate)
{
    NotchGeometry g;
    g.screenFrame = screen.frame;
    const double top = screen.safeAreaTop;
    if (top > 0 && screen.auxiliaryTopLeftWidth && screen.auxiliaryTopRightWidth) {
        g.kind = Kind::Hardware;
        g.closedSize = {screen.frame.width() - *screen.auxiliaryTopLeftWidth - *screen.auxiliaryTopRightWidth, top};
    } else if (simulate) {
        g.kind = Kind::Simulated;
        g.closedSize = {185, 32};
    } else {
        g.kind = Kind::Virtual;
        // y grows downwards here: the panel's height is how far the work area starts below the
        // screen's top edge.
        const double panel = screen.visibleFrame.top() - screen.frame.top();
        g.closedSize = {190, panel > 0 ? panel : 24};
    }
    return g;
}

} // namespace tavik
