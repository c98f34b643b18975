/*
 * Follows the X server's active window, turns it into an application and posts when another one
 * comes to the front or a watched one ends. The constructor subscribes to root-window property
 * changes; the socket notifier then drives readEvents(), which calls activeWindowChanged() to read
 * the window's process and identify it through /proc. Each identified process gets one pidfd
 * watch, whose notifier leads to processExited(). Without a connection no activations are posted,
 * but exit watches already set up keep working.
 */
#include "X11ApplicationActivity.h"

#include "app/core/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QVariant>

#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavik {

namespace {

// XCB allocates replies with malloc and leaves them to the caller, so free must release them.
template <class T> using XcbReply = std::unique_ptr<T, decltype(&free)>;

// Creates the atom if the server does not know it yet; a failed request gives XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr), &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A file that cannot be opened gives the same empty result as an empty one, and callers treat both
// as no information.
QByteArray readSmallFile(const QString& path, qint64 limit)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(limit);
}

// The desktop-file id GIO recorded when it launched this very process (children inherit the
// variables, so the recorded pid must be the process's own).
std::optional<QString> launchedDesktopFileID(const QByteArray& environ, qint64 pid)
{
    QByteArray file;
    QByteArray filePid;
    for (const QByteArray& entry : environ.split('\0')) {
        if (entry.startsWith("GIO_LAUNCHED_DESKTOP_FILE="))
            file = entry.mid(int(strlen("GIO_LAUNCHED_DESKTOP_FILE=")));
        else if (entry.startsWith("GIO_LAUNCHED_DESKTOP_FILE_PID="))
            filePid = entry.mid(int(strlen("GIO_LAUNCHED_DESKTOP_FILE_PID=")));
    }
    bool ok = false;
    // The number is parsed before ok is tested, so a missing or malformed pid is refused. A file
    // of "/usr/share/applications/org.example.Editor.desktop" with a matching pid gives
    // "org.example.Editor".
    if (file.isEmpty() || filePid.toLongLong(&ok) != pid || !ok)
        return std::nullopt;
    QString name = QFileInfo(QString::fromLocal8Bit(file)).fileName();
    if (name.endsWith(QLatin1String(".desktop")))
        name.chop(int(strlen(".desktop")));
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

} // namespace

X11ApplicationActivity::X11ApplicationActivity(NotificationCenter& center, const QString& display, QObject* parent)
    : QObject(parent), center_(center)
{
    int screenNumber = 0;
    const QByteArray name = display.toLocal8Bit();
    // xcb_connect returns an object even on failure, so the error branch must still disconnect it.
    // A null name makes XCB use the DISPLAY variable.
    connection_ = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
    if (xcb_connection_has_error(connection_)) {
        SharedLoggers::app().notice("No X11 display; the frontmost application is unknown");
        xcb_disconnect(connection_);
        connection_ = nullptr;
        return;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    root_ = it.data->root;
    activeWindowAtom_ = internAtom(connection_, "_NET_ACTIVE_WINDOW");
    pidAtom_ = internAtom(connection_, "_NET_WM_PID");

    // Our own connection's mask on the root window: other clients' masks are not touched.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Subscribing before the first read leaves no gap in which a change of window could be missed.
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);

    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(connection_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11ApplicationActivity::readEvents);
    // Records the application already in front without posting, as nothing has changed yet.
    activeWindowChanged(false);
    // Waiting for the replies above may have moved events from the socket into XCB's queue, where
    // the notifier would not see them.
    readEvents();
}

X11ApplicationActivity::~X11ApplicationActivity()
{
    // The notifier goes before its descriptor is closed, so it never watches a closed or reused
    // number.
    for (ExitWatch& w : watches_) {
        delete w.notifier;
        ::close(w.pidfd);
    }
    disconnectFromServer();
}

void X11ApplicationActivity::disconnectFromServer()
{
    // Possibly called from the notifier's own signal.
    if (notifier_) {
        // Disabled at once because the disconnect below closes its descriptor, while the object
        // itself lives until control is back in the event loop.
        notifier_->setEnabled(false);
        notifier_->deleteLater();
    }
    notifier_ = nullptr;
    if (connection_)
        xcb_disconnect(connection_);
    connection_ = nullptr;
}

void X11ApplicationActivity::readEvents()
{
    if (!connection_)
        return;
    // Replies waited for while handling an event may queue further events: drain them all.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // The mask drops the top bit, which marks events sent by another client, so that both
        // forms match.
        const bool isActiveWindow = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<xcb_property_notify_event_t*>(event)->window == root_
            && reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == activeWindowAtom_;
        free(event);
        if (isActiveWindow)
            activeWindowChanged(true);
        if (!connection_)
            return;
    }
    if (xcb_connection_has_error(connection_)) {
        SharedLoggers::app().error("The X11 connection was lost; the frontmost application is unknown");
        disconnectFromServer();
    }
}

std::optional<quint32> X11ApplicationActivity::cardinalProperty(quint32 window, quint32 property, quint32 type)
{
    // Asks for one 32-bit unit. A window that has closed in the meantime gives no reply, and so no
    // value.
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1), nullptr), &free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const quint32*>(xcb_get_property_value(reply.get()));
}

void X11ApplicationActivity::activeWindowChanged(bool post)
{
    const quint32 window = cardinalProperty(root_, activeWindowAtom_, XCB_ATOM_WINDOW).value_or(0);
    // The first reading, with post false, goes on even if the window equals the initial value.
    if (window == activeWindow_ && post)
        return;
    activeWindow_ = window;
    if (window == 0) {
        // Nothing is focused (the desktop): no application came to the front.
        frontmost_.reset();
        return;
    }
    RunningApplication app;
    // The pid is set by the client, so it is checked to fit a positive pid_t. Without one the
    // application stays unidentified, but its activation is still posted.
    if (const auto pid = cardinalProperty(window, pidAtom_, XCB_ATOM_CARDINAL); pid && *pid > 0 && *pid <= INT32_MAX) {
        app.processID = *pid;
        app.bundleIdentifier = applicationID(app.processID);
    }
    // A change of window within the same application is no change of application.
    if (frontmost_ && app.processID != 0 && frontmost_->processID == app.processID)
        return;
    frontmost_ = app;
    // Done for the first reading too, so the end of the application in front at start-up is also
    // reported.
    if (app.processID != 0)
        watchExit(app);
    if (post)
        center_.post(kWorkspaceDidActivateApplicationNotification, nullptr,
            {{kWorkspaceApplicationKey, QVariant::fromValue(app)}});
}

void X11ApplicationActivity::watchExit(const RunningApplication& app)
{
    // One watch serves a process however often it comes to the front.
    if (watches_.contains(app.processID))
        return;
    // Through syscall(): the C library's declaration lacks C linkage for C++.
    const int fd = int(syscall(SYS_pidfd_open, pid_t(app.processID), 0u));
    if (fd < 0) {
        // Gone already (ESRCH) or no pidfds: its end cannot be told.
        return;
    }
    // A pidfd becomes readable when its process ends, which is what fires the notifier.
    ExitWatch watch{fd, new QSocketNotifier(fd, QSocketNotifier::Read, this), app};
    const qint64 pid = app.processID;
    connect(watch.notifier, &QSocketNotifier::activated, this, [this, pid] { processExited(pid); });
    watches_.insert(pid, watch);
}

void X11ApplicationActivity::processExited(qint64 pid)
{
    const auto it = watches_.find(pid);
    if (it == watches_.end())
        return;
    // Copied because erasing the entry destroys it, while the notifier, descriptor and application
    // are still needed below.
    const ExitWatch watch = *it;
    watches_.erase(it);
    // This runs inside the notifier's own signal, so it cannot be deleted right here.
    watch.notifier->deleteLater();
    ::close(watch.pidfd);
    // Cleared before posting, so that observers do not find the ended process still in front.
    if (frontmost_ && frontmost_->processID == pid)
        frontmost_.reset();
    // Uses the application recorded when the watch began, since /proc can no longer identify it.
    center_.post(kWorkspaceDidTerminateApplicationNotification, nullptr,
        {{kWorkspaceApplicationKey, QVariant::fromValue(watch.app)}});
}

// Tries the most specific source first: the launcher's desktop id, then the executable's file
// name, then the process name.
std::optional<QString> X11ApplicationActivity::applicationID(qint64 pid, const QString& procRoot)
{
    const QString dir = procRoot + u'/' + QString::number(pid);
    if (auto id = launchedDesktopFileID(readSmallFile(dir + QStringLiteral("/environ"), 4 << 20), pid))
        return id;
    QString exe = QFile::symLinkTarget(dir + QStringLiteral("/exe"));
    // Linux adds this suffix once the running file has been removed or replaced, as in an update:
    // "/usr/bin/editor (deleted)" must still give "editor".
    if (exe.endsWith(QLatin1String(" (deleted)")))
        exe.chop(int(strlen(" (deleted)")));
    if (const QString name = QFileInfo(exe).fileName(); !name.isEmpty())
        return name;
    // Processes of other users hide their executable but not their name.
    if (const QString comm = QString::fromLocal8Bit(readSmallFile(dir + QStringLiteral("/comm"), 64)).trimmed(); !comm.isEmpty())
        return comm;
    return std::nullopt;
}

} // namespace tavik
