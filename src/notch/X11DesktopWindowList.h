#pragma once

#include "notch/DesktopWindowList.h"

#include <QByteArray>
#include <QHash>

#include <xcb/xcb.h>

#include <memory>

namespace tavik {

class ScreenList;
namespace x11 {
class EventConnection;
}

// The window manager's stacking list (_NET_CLIENT_LIST_STACKING) read as window records: a
// dock along the top of a display stands for the menu bar, normal and dialog windows are the
// normal layer, hidden windows and those on other desktops are off screen. The app's own windows
// are left out. Triggers are the property and geometry changes a window manager makes when a
// window goes full screen or another desktop or window comes to the front; nothing is polled.
class X11DesktopWindowList final : public DesktopWindowList {
public:
    explicit X11DesktopWindowList(const ScreenList& screens);
    ~X11DesktopWindowList() override;

    void start() override;
    std::optional<QList<WindowRecord>> windows() const override;
    QList<DisplayRecord> displays() const override;

private:
    void handle(const xcb_generic_event_t& event);
    void followActiveWindow();
    xcb_atom_t atom(const char* name) const;

    const ScreenList& screens_;
    std::unique_ptr<x11::EventConnection> connection_;
    xcb_window_t activeWindow_ = 0;
    xcb_atom_t currentDesktopAtom_ = 0, activeWindowAtom_ = 0, stackingAtom_ = 0, stateAtom_ = 0;
};

} // namespace tavik
