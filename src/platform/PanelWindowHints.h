#pragma once

#include <memory>

class QWindow;

namespace tavik {

// What makes a window a panel of the desktop: its type and state for window managers,
// compositors and pagers, and its place above every other window.
class PanelWindowHints {
public:
    virtual ~PanelWindowHints() = default;
    // Before the first show, once the window has its native window: a dock on every desktop,
    // above the others and left out of task bars and pagers.
    virtual void prepare(QWindow& window) = 0;
    // Keeps a shown window above every other window until forget(), except menus, popups and
    // tooltips.
    virtual void keepAbove(QWindow& window) = 0;
    virtual void forget(QWindow& window) = 0;
};

// EWMH properties, and a watch of the root window's children that raises the kept windows
// again whenever another window is mapped or raised above them: with no window manager nothing
// else keeps an override-redirect window on top. Does nothing off X11.
std::unique_ptr<PanelWindowHints> makePanelWindowHints();

} // namespace tavik
