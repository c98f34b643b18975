#pragma once

#include "notch/DragSessionMonitor.h"

#include <QByteArray>
#include <QHash>

#include <xcb/xcb.h>

#include <memory>

namespace tavik {

namespace x11 {
class EventConnection;
}

// The X drag-and-drop selection (XdndSelection) as the drag data: the count moves on each time
// a drag source takes the selection and its offered types are known. The types are the source's
// XdndTypeList, which sources set when they offer more than three; otherwise the selection's
// TARGETS, asked of the source without waiting for its answer. A source that refuses TARGETS
// and has no type list offers no types that can be seen from outside the drag.
class XdndDragPasteboard final : public DragPasteboard {
public:
    XdndDragPasteboard();
    ~XdndDragPasteboard() override;

    // False when there is no X server or it has no XFixes: no drag is ever seen.
    bool isValid() const { return xfixesEvent_ != 0; }
    int changeCount() override;
    QStringList types() override;

private:
    void handle(const xcb_generic_event_t& event);
    void ownerChanged(xcb_window_t owner, xcb_timestamp_t time);
    void targetsArrived(xcb_atom_t property);
    QList<xcb_atom_t> typeList(xcb_window_t owner);
    QStringList names(const QList<xcb_atom_t>& atoms);
    xcb_atom_t atom(const char* name);

    std::unique_ptr<x11::EventConnection> connection_;
    xcb_window_t requestor_ = 0;
    xcb_window_t owner_ = 0;
    uint8_t xfixesEvent_ = 0;
    int count_ = 0;
    QStringList types_;
    xcb_timestamp_t pendingTime_ = 0;
    bool pending_ = false;
    QHash<xcb_atom_t, QString> names_;
};

} // namespace tavik
