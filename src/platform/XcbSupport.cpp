/*
 * Wraps Qt's own X connection and runs a second one whose events arrive through Qt's event loop.
 * EventConnection connects, finds the root of its screen and lets a socket notifier call drain,
 * which hands queued events to the handler and frees them. Atom lookups wait for the server the
 * first time a name is used and then come from a cache, one for Qt's connection and one in each
 * EventConnection.
 */
#include "XcbSupport.h"

#include <QGuiApplication>
#include <QHash>
#include <QSocketNotifier>
#include <QWindow>

#include <cstdlib>

namespace tavik::x11 {

xcb_connection_t* qtConnection()
{
    if (!qGuiApp)
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t defaultRoot(xcb_connection_t* c)
{
    const xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem ? it.data->root : 0;
}

xcb_window_t nativeWindow(const QWindow& window)
{
    // handle() is tested first because winId() would create the native window.
    return window.handle() ? xcb_window_t(window.winId()) : 0;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    static QHash<QByteArray, xcb_atom_t> cache;
    const bool cacheable = c == qtConnection();
    const QByteArray key(name);
    if (cacheable) {
        if (const auto it = cache.constFind(key); it != cache.cend())
            return *it;
    }
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(key.size()), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    // A failed lookup is not cached, so the next call asks the server again.
    if (cacheable && a != XCB_ATOM_NONE)
        cache.insert(key, a);
    return a;
}

EventConnection::EventConnection(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler))
{
    if (!qtConnection())
        return;
    int screen = 0;
    c_ = xcb_connect(nullptr, &screen);
    // xcb_connect returns an object even when it fails, and that object must still be released
    // with xcb_disconnect.
    if (xcb_connection_has_error(c_)) {
        xcb_disconnect(c_);
        c_ = nullptr;
        return;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    // The screen number comes from the display name: ":0.1" gives 1, so the iterator moves one
    // step.
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    root_ = it.rem ? it.data->root : 0;
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &EventConnection::drain);
}

EventConnection::~EventConnection()
{
    if (c_)
        xcb_disconnect(c_);
}

void EventConnection::drain()
{
    if (!c_)
        return;
    // Loops until the queue is empty, because waiting for a reply can move events from the socket
    // into xcb's queue, where the notifier no longer sees them.
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
        if (handler_)
            handler_(*e);
        free(e);
    }
    if (xcb_connection_has_error(c_)) {
        // The server went away; stop listening rather than spin on a dead socket.
        notifier_->setEnabled(false);
    }
}

xcb_atom_t EventConnection::atom(const char* name)
{
    const QByteArray key(name);
    if (const auto it = atoms_.constFind(key); it != atoms_.cend())
        return *it;
    const xcb_atom_t a = x11::atom(c_, name);
    if (a != XCB_ATOM_NONE)
        atoms_.insert(key, a);
    return a;
}

} // namespace tavik::x11
