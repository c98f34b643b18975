/*
 * Lets the notch tests act on a live X session and then ask the X server what came of it. Pointer
 * input goes through a separate xdotool process, and waitFor runs this process's event loop until
 * the effects have arrived. The helpers in xserver share Qt's own X connection and block for their
 * replies; a query left without one returns a fallback value, so a test can poll it. NotchRig then
 * builds the manager under test from fakes and the desktop's services.
 */
#include "NotchDesktopSupport.h"

#include "notch/AbsentNotchInput.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQuickItem>
#include <QThread>

#include <xcb/shape.h>

#include <cstdlib>
#include <cstring>

namespace tavik::test {

bool xdotool(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    // Blocks without running this process's event loop, so clicks sent here reach the test's
    // windows only once waitFor processes events. A program that cannot start, a crash, a nonzero
    // exit code and ten seconds without an end all give false.
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QQuickItem* addTextField(QQmlEngine& engine, QQuickItem* parent)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Tavik.Notch\n"
                      "NotchTextField { x: 200; y: 60; width: 188; height: 30\n"
                      "    TextInput { objectName: 'input'; anchors.fill: parent; focus: true } }\n",
        QUrl());
    auto* item = qobject_cast<QQuickItem*>(component.create());
    if (!item) {
        qWarning("%s", qPrintable(component.errorString()));
        return nullptr;
    }
    // Sets the visual parent only, which makes x and y count from that item; QObject ownership is
    // separate and stays as create() left it.
    item->setParentItem(parent);
    return item;
}

void parkPointer() { xdotool({QStringLiteral("mousemove"), QStringLiteral("1"), QStringLiteral("1070")}); }

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    // The condition is tested before the clock, so one that already holds returns true without
    // processing an event, and one that comes true in the last pass still counts.
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents leaves deleteLater() deletions pending when no event loop is running, so
        // they are delivered here; otherwise a condition waiting for an object to go away would
        // time out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

namespace xserver {

xcb_connection_t* connection()
{
    // Needs a running QGuiApplication on the xcb platform. Qt owns the connection, so callers must
    // not close it; sharing it also keeps these queries in order behind the requests Qt has
    // already made on it.
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

namespace {
xcb_window_t root() { return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root; }
} // namespace

// winId() creates the native window if there is none yet, so asking for the id is not free of
// effects.
xcb_window_t id(const QWindow& window) { return xcb_window_t(window.winId()); }

QRect geometry(xcb_window_t w)
{
    xcb_connection_t* c = connection();
    auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!g)
        return {};
    // The server gives a position relative to the parent, which under a window manager may be a
    // frame. A window at (2, 20) in a frame at (100, 50) is translated to (102, 70) on the root.
    // Without a translation the relative position is kept.
    auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root(), 0, 0), nullptr);
    const QRect r(t ? t->dst_x : g->x, t ? t->dst_y : g->y, g->width, g->height);
    free(t);
    free(g);
    return r;
}

bool isOverrideRedirect(xcb_window_t w)
{
    auto* a = xcb_get_window_attributes_reply(connection(), xcb_get_window_attributes(connection(), w), nullptr);
    const bool yes = a && a->override_redirect;
    free(a);
    return yes;
}

bool isViewable(xcb_window_t w)
{
    auto* a = xcb_get_window_attributes_reply(connection(), xcb_get_window_attributes(connection(), w), nullptr);
    // Viewable means that the window and its ancestors are all mapped, so a window inside a hidden
    // frame is not viewable even if it is mapped itself.
    const bool yes = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    free(a);
    return yes;
}

xcb_window_t focus()
{
    auto* r = xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr);
    const xcb_window_t f = r ? r->focus : xcb_window_t(XCB_NONE);
    free(r);
    return f;
}

QList<QRect> inputShape(xcb_window_t w)
{
    QList<QRect> out;
    // Asks for the region that takes pointer input, not the drawn outline. The rectangles count
    // from the window's own origin, and an empty list means no input region or no reply.
    auto* r = xcb_shape_get_rectangles_reply(connection(), xcb_shape_get_rectangles(connection(), w, XCB_SHAPE_SK_INPUT), nullptr);
    if (!r)
        return out;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(r);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(r); ++i)
        out << QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    free(r);
    return out;
}

xcb_window_t topLevel(xcb_window_t w)
{
    xcb_connection_t* c = connection();
    // Climbs until the parent is the root: for a client in a frame, the first pass moves to the
    // frame and the second returns it. The root has no parent and returns itself.
    for (;;) {
        auto* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!t)
            return w;
        const xcb_window_t parent = t->parent;
        free(t);
        if (parent == root() || parent == XCB_NONE)
            return w;
        w = parent;
    }
}

QList<xcb_window_t> stacking()
{
    QList<xcb_window_t> out;
    auto* t = xcb_query_tree_reply(connection(), xcb_query_tree(connection(), root()), nullptr);
    if (!t)
        return out;
    const xcb_window_t* children = xcb_query_tree_children(t);
    for (int i = 0; i < xcb_query_tree_children_length(t); ++i)
        out << children[i];
    free(t);
    return out;
}

bool isAbove(xcb_window_t upper, xcb_window_t lower)
{
    // Only children of the root appear in the stacking order, so both windows are first raised to
    // their top levels. Two windows in the same frame share an index, and neither is above the
    // other.
    const QList<xcb_window_t> order = stacking();
    return order.indexOf(topLevel(upper)) > order.indexOf(topLevel(lower));
}

namespace {
xcb_atom_t atom(const char* name)
{
    // The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE comes back only
    // when the reply fails.
    auto* r = xcb_intern_atom_reply(connection(), xcb_intern_atom(connection(), 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}
} // namespace

QList<xcb_window_t> clientList()
{
    QList<xcb_window_t> out;
    auto* r = xcb_get_property_reply(connection(),
        xcb_get_property(connection(), 0, root(), atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1024), nullptr);
    if (!r)
        return out;
    const auto* w = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
    // The length is in bytes and an id takes four, while the 1024 in the request counts 32-bit
    // units: up to 1024 windows are read. A property that is not set has length 0 and gives an
    // empty list.
    for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
        out << w[i];
    free(r);
    return out;
}

QStringList atomNames(xcb_window_t w, const char* property)
{
    QStringList out;
    auto* r = xcb_get_property_reply(connection(), xcb_get_property(connection(), 0, w, atom(property), XCB_ATOM_ATOM, 0, 64), nullptr);
    if (!r)
        return out;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
    for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i) {
        auto* n = xcb_get_atom_name_reply(connection(), xcb_get_atom_name(connection(), atoms[i]), nullptr);
        if (n)
            out << QString::fromLatin1(xcb_get_atom_name_name(n), xcb_get_atom_name_name_length(n));
        free(n);
    }
    free(r);
    return out;
}

bool hasWindowManager()
{
    // By X convention a window manager owns the selection WM_S0 while it manages screen 0, so an
    // owner means that one is running.
    auto* r = xcb_get_selection_owner_reply(connection(), xcb_get_selection_owner(connection(), atom("WM_S0")), nullptr);
    const bool yes = r && r->owner != XCB_NONE;
    free(r);
    return yes;
}

} // namespace xserver

ClickWindow::ClickWindow(const QRect& frame)
{
    setGeometry(frame);
    setTitle(QStringLiteral("below"));
}

void ClickWindow::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(QRect(QPoint(), size()), Qt::green);
}

void ClickWindow::mousePressEvent(QMouseEvent* event) { clicks << event->globalPosition(); }

std::unique_ptr<NotchManager> NotchRig::makeManager(bool realScreens)
{
    auto detector = std::make_unique<FakeFullscreenDetector>();
    // Taken before the detector is moved into the services. The manager's side owns it from then
    // on, so the pointer is of use only while that detector lives, and a second call points it at
    // the new one.
    fullscreen = detector.get();
    NotchManager::Services services{windowServices(), realScreens ? desktop.screens() : screens,
        realScreens ? desktop.pointer() : pointer, desktop.shortcuts(), workspace, std::make_unique<AbsentMouseTracker>(),
        std::make_unique<AbsentDragSessionMonitor>(), std::move(detector)};
    // The callback captures the rig, and settings and center are the rig's own members, so the rig
    // must outlive the manager.
    return std::make_unique<NotchManager>(settings, center, [this] { ++settingsOpened; }, std::move(services));
}

void NotchRig::addTabs(const QStringList& ids)
{
    for (const QString& id : ids) {
        NotchTab t;
        t.id = id;
        t.title = id;
        center.addTab(t, [] { return true; });
    }
}

} // namespace tavik::test
