/*
 * Tests the Linux side against real processes and a real X server, so a display must be reachable.
 * XClient plays the window manager by writing the active window on the root window, and
 * X11ApplicationActivity turns that into notifications naming the application behind the window. A
 * separate test feeds a made-up process folder to applicationID(), and the last two check when the
 * X server counts as usable for input.
 */
#include "app/system/AccessibilityTrust.h"
#include "app/system/X11ApplicationActivity.h"

#include "TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace tavik;
using tavik::test::TempDir;

namespace {

// A client of the test's X server that makes windows and says which one is active, as a
// window manager would.
class XClient {
public:
    XClient()
    {
        c_ = xcb_connect(nullptr, nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        active_ = atom("_NET_ACTIVE_WINDOW");
        pid_ = atom("_NET_WM_PID");
    }
    ~XClient() { xcb_disconnect(c_); }
    bool ok() const { return !xcb_connection_has_error(c_); }

    // Makes a window that is never shown; it exists only to carry a process id. Without a pid the
    // property is left out altogether. The flush is needed because xcb buffers requests, and the
    // source listens on a connection of its own.
    xcb_window_t window(std::optional<uint32_t> pid)
    {
        const xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (pid)
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, pid_, XCB_ATOM_CARDINAL, 32, 1, &*pid);
        xcb_flush(c_);
        return w;
    }
    // Writes the property on the root window, where other clients can watch it. XCB_WINDOW_NONE
    // says that no window is active.
    void activate(xcb_window_t w)
    {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, active_, XCB_ATOM_WINDOW, 32, 1, &w);
        xcb_flush(c_);
    }

private:
    xcb_atom_t atom(const char* name)
    {
        // Replies from xcb are allocated with malloc, hence free as the deleter. The 0 asks the
        // server to create the atom if it doesn't exist yet.
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> r(
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, strlen(name), name), nullptr), &free);
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_atom_t active_;
    xcb_atom_t pid_;
};

struct Notice {
    QString name;
    RunningApplication app;
};

// A child that runs `sleep` under its own pid, with the given environment additions.
std::unique_ptr<QProcess> startSleeper(const QString& script, const QStringList& environment)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Splits at the first equals sign only, so a value may contain further ones.
    for (const QString& e : environment)
        env.insert(e.section(u'=', 0, 0), e.section(u'=', 1));
    p->setProcessEnvironment(env);
    p->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    p->waitForStarted();
    // exec swaps the program but keeps the pid, so processId() stays right and this link shows
    // when the swap has happened.
    const QString exe = QStringLiteral("/proc/%1/exe").arg(p->processId());
    // Only once the shell has become `sleep` is the process what the test describes.
    if (!QTest::qWaitFor([&] { return QFile::symLinkTarget(exe).endsWith(QLatin1String("/sleep")); }, 10000))
        ADD_FAILURE() << "the child never became sleep";
    return p;
}

} // namespace

TEST(X11ApplicationActivity, FollowsTheActiveWindowsApplicationAndItsExit)
{
    XClient x;
    ASSERT_TRUE(x.ok());
    NotificationCenter center;
    std::vector<Notice> notices;
    // The observers are added before the source is made, so its first notification can't be
    // missed. Both kinds go into one list, which lets the test check their order as well.
    for (const QString& name : {kWorkspaceDidActivateApplicationNotification, kWorkspaceDidTerminateApplicationNotification})
        center.addObserver(name, [&notices](const Notification& n) {
            notices.push_back({n.name, n.userInfo.value(kWorkspaceApplicationKey).value<RunningApplication>()});
        });
    X11ApplicationActivity source(center);
    ASSERT_TRUE(source.isConnected());
    EXPECT_EQ(source.frontmostApplication(), std::nullopt);

    const QString desktopFile = QStringLiteral("GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/org.example.Editor.desktop");
    // The shell expands $$ to its own pid, and exec keeps that pid, so the variable names the very
    // process that holds it. Only then is the desktop file's name taken as the id.
    auto editor = startSleeper(QStringLiteral("export GIO_LAUNCHED_DESKTOP_FILE_PID=$$; exec sleep 300"), {desktopFile});
    // Inherited from the process that was launched, so not this one's id.
    auto child = startSleeper(QStringLiteral("exec sleep 300"), {desktopFile, QStringLiteral("GIO_LAUNCHED_DESKTOP_FILE_PID=1")});
    const RunningApplication editorApp{QStringLiteral("org.example.Editor"), editor->processId()};
    // The variable says 1, which is not this child's pid, so the id falls back to the name of the
    // executable.
    const RunningApplication childApp{QStringLiteral("sleep"), child->processId()};

    const xcb_window_t editorWindow = x.window(uint32_t(editor->processId()));
    x.activate(editorWindow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices.size() >= 1; }, 5000));
    EXPECT_EQ(notices[0].name, kWorkspaceDidActivateApplicationNotification);
    EXPECT_EQ(notices[0].app, editorApp);
    EXPECT_EQ(source.frontmostApplication(), editorApp);

    // Another window of the same application is no change of application.
    x.activate(x.window(uint32_t(editor->processId())));
    // If the second editor window had caused a notice, it would arrive first and notices[1] would
    // be the editor, not the child.
    x.activate(x.window(uint32_t(child->processId())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices.size() >= 2; }, 5000));
    EXPECT_EQ(notices[1].app, childApp);

    // A window that names no process is an application without an id.
    x.activate(x.window(std::nullopt));
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices.size() >= 3; }, 5000));
    EXPECT_EQ(notices[2].app, (RunningApplication{std::nullopt, 0}));

    // Nothing active: nothing came to the front.
    x.activate(XCB_WINDOW_NONE);
    // The editor was in front before, yet it is announced again, because the child, the nameless
    // window and the empty state came in between. The empty state itself adds no notice, so this
    // one is the fourth.
    x.activate(editorWindow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices.size() >= 4; }, 5000));
    EXPECT_EQ(notices[3].app, editorApp);

    // The window belongs to XClient and is still named as active after the process dies. The
    // source must therefore clear its frontmost application because of the exit, not because of a
    // window change.
    editor->kill();
    editor->waitForFinished();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices.size() >= 5; }, 5000));
    EXPECT_EQ(notices[4].name, kWorkspaceDidTerminateApplicationNotification);
    EXPECT_EQ(notices[4].app, editorApp);
    EXPECT_EQ(source.frontmostApplication(), std::nullopt);

    // The child is no longer in front, but it was once, so its exit is announced too. The final
    // count of 6 shows that nothing extra was sent along the way.
    child->kill();
    child->waitForFinished();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notices.size() >= 6; }, 5000));
    EXPECT_EQ(notices[5].app, childApp);
    EXPECT_EQ(notices.size(), 6u);
}

TEST(X11ApplicationActivity, ApplicationIDsFromTheProcessFolder)
{
    TempDir proc;
    // Builds one process entry as Linux lays it out. An empty exe or comm leaves that file out,
    // and the exe link may point to a program that doesn't exist, since only its target's name
    // matters.
    const auto process = [&](int pid, const QByteArray& environ, const QString& exe, const QByteArray& comm) {
        const QString dir = proc.file(QString::number(pid));
        QDir().mkpath(dir);
        QFile e(dir + QStringLiteral("/environ"));
        e.open(QIODevice::WriteOnly);
        e.write(environ);
        e.close();
        if (!exe.isEmpty())
            QFile::link(exe, dir + QStringLiteral("/exe"));
        if (!comm.isEmpty()) {
            QFile c(dir + QStringLiteral("/comm"));
            c.open(QIODevice::WriteOnly);
            c.write(comm);
        }
    };
    // Entries are separated by NUL bytes; the empty last element adds a closing one here, while
    // process 11 has none, so both endings are covered. Process 10 names itself and gets the
    // desktop file's id. Process 11 carries the pid 10 and so becomes "helper".
    process(10, QByteArrayList{"A=1", "GIO_LAUNCHED_DESKTOP_FILE=/x/org.example.Viewer.desktop", "GIO_LAUNCHED_DESKTOP_FILE_PID=10", ""}.join('\0'), QStringLiteral("/usr/bin/viewer"), "viewer\n");
    process(11, QByteArrayList{"GIO_LAUNCHED_DESKTOP_FILE=/x/org.example.Viewer.desktop", "GIO_LAUNCHED_DESKTOP_FILE_PID=10"}.join('\0'), QStringLiteral("/usr/bin/helper"), "helper\n");
    // Linux adds " (deleted)" to the link when the program file has been removed, as after an
    // update. The suffix must not end up in the id.
    process(12, {}, QStringLiteral("/opt/tool/bin/tool (deleted)"), "tool\n");
    // Without an exe link the id comes from comm, minus its line break. With neither file, or with
    // no folder at all as for 99, there is no id.
    process(13, {}, {}, "other-users\n");
    process(14, {}, {}, {});
    EXPECT_EQ(X11ApplicationActivity::applicationID(10, proc.path()), QStringLiteral("org.example.Viewer"));
    EXPECT_EQ(X11ApplicationActivity::applicationID(11, proc.path()), QStringLiteral("helper"));
    EXPECT_EQ(X11ApplicationActivity::applicationID(12, proc.path()), QStringLiteral("tool"));
    EXPECT_EQ(X11ApplicationActivity::applicationID(13, proc.path()), QStringLiteral("other-users"));
    EXPECT_EQ(X11ApplicationActivity::applicationID(14, proc.path()), std::nullopt);
    EXPECT_EQ(X11ApplicationActivity::applicationID(99, proc.path()), std::nullopt);
}

TEST(AccessibilityTrust, UsableOnAnXServerWithTheInputExtensions)
{
    EXPECT_EQ(currentInputAccess(), (InputAccess{true, {}}));
    // The first call returns the function that does the checking, the second runs it.
    EXPECT_TRUE(systemAccessibilityTrust()());
}

TEST(AccessibilityTrust, AnXServerWithoutXTestIsNotUsable)
{
    QProcess server;
    // With -displayfd 1 the server picks a free display itself and writes its number to standard
    // output once it is ready. Waiting for that line avoids both a clash with a running server and
    // connecting too early.
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                                             QStringLiteral("640x480x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                             QStringLiteral("-extension"), QStringLiteral("XTEST")});
    ASSERT_TRUE(server.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.canReadLine(); }, 10000));
    // The number comes with a line break, so "99\n" becomes ":99".
    const QByteArray display = ':' + server.readLine().trimmed();
    xcb_connection_t* c = xcb_connect(display.constData(), nullptr);
    EXPECT_EQ(inputAccess(c), (InputAccess{false, QStringLiteral("the X server has no XTEST extension for synthetic key presses")}));
    xcb_disconnect(c);
    // A null connection must be reported as not usable instead of being passed on to xcb.
    EXPECT_FALSE(inputAccess(nullptr).usable);
    server.terminate();
    server.waitForFinished();
}
