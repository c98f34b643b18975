#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>

#include <xcb/xcb.h>

#include <functional>

class QSocketNotifier;
class QWindow;

namespace tavik::x11 {

// Qt's own X connection, or null when the app does not run on X11 (offscreen, Wayland).
xcb_connection_t* qtConnection();
// The root of the connection's default screen.
xcb_window_t defaultRoot(xcb_connection_t* c);
// The window of a Qt window that already has a native window, else 0. Never creates one.
xcb_window_t nativeWindow(const QWindow& window);
// Interned without a round trip per call: atoms are cached per name for Qt's connection.
xcb_atom_t atom(xcb_connection_t* c, const char* name);

// A connection of our own for the events Qt's connection is not asked to select (key grabs,
// the root window's children), read on the main loop when its socket has data.
class EventConnection final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const xcb_generic_event_t&)>;

    // Connects to the display Qt uses; isValid() is false when that fails.
    explicit EventConnection(Handler handler, QObject* parent = nullptr);
    ~EventConnection() override;

    bool isValid() const { return notifier_ != nullptr; }
    xcb_connection_t* get() const { return c_; }
    xcb_window_t root() const { return root_; }
    // Reads every queued event; call it after requests that may already have produced some.
    void drain();
    // Interned once per name on this connection.
    xcb_atom_t atom(const char* name);

private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    Handler handler_;
    QHash<QByteArray, xcb_atom_t> atoms_;
};

} // namespace tavik::x11
