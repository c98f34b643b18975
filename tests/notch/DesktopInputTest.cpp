/*
 * Drives the notch through a running X server: XTest supplies the pointer input, and a helper
 * process or a second X connection plays the other application. The fixture wraps the platform's
 * tracker and drag monitor in recorders and hands them to the manager, so tests can read what went
 * in and what was answered along the real path. X traffic takes real time and is awaited with
 * waitFor or settleX, while the hover delays run on the rig's scheduler, which the tests advance
 * by hand. The closing tests cover a Wayland session and a full-screen window.
 */
#include "app/core/Log.h"
#include "notch/DragSessionMonitor.h"
#include "notch/MouseTracker.h"
#include "notch/NotchPanel.h"
#include "notch/NotchViewModel.h"
#include "notch/NotchWindowController.h"

#include "NotchDesktopSupport.h"

#include <QProcess>

#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace tavik;
using namespace tavik::test;
using Interest = NotchDropTarget::Interest;

namespace {

// Pointer input as a device makes it: XTest motion and buttons produce raw events, unlike warps.
class FakeDevice {
public:
    FakeDevice() : c_(xcb_connect(nullptr, nullptr)), root_(xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root) {}
    ~FakeDevice() { xcb_disconnect(c_); }
    void moveTo(int x, int y) { send(XCB_MOTION_NOTIFY, 0, root_, x, y); }
    void moveBy(int dx, int dy) { send(XCB_MOTION_NOTIFY, 1, XCB_NONE, dx, dy); }
    void press(uint8_t button) { send(XCB_BUTTON_PRESS, button, XCB_NONE, 0, 0); }
    void release(uint8_t button) { send(XCB_BUTTON_RELEASE, button, XCB_NONE, 0, 0); }

private:
    // For motion, detail 0 means that x and y are a position on the root and 1 that they are an
    // offset from where the pointer is; for buttons, detail is the button number and the
    // coordinates play no part.
    void send(uint8_t type, uint8_t detail, xcb_window_t root, int x, int y)
    {
        xcb_test_fake_input(c_, type, detail, XCB_CURRENT_TIME, root, int16_t(x), int16_t(y), 0);
        // The focus query is a round trip: its reply comes after the server has handled the fake
        // input sent before it on this connection, so consecutive calls take effect in order. The
        // reply is malloc'ed by xcb and has to be freed.
        free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); // processed by the server
    }
    xcb_connection_t* c_;
    xcb_window_t root_;
};

// The real tracker, with a record of what it reported.
class RecordingTracker final : public AbstractMouseTracker {
public:
    explicit RecordingTracker(std::unique_ptr<AbstractMouseTracker> inner) : inner_(std::move(inner)) {}
    QList<PointerEventType> events;
    void start() override
    {
        // The handler is in place before the inner tracker starts, so no early event is missed. It
        // records first and then calls this object's onMove, looked up at the time of the event;
        // whoever uses the tracker must have set it by then.
        inner_->onMove = [this](QPointF p, PointerEventType t) {
            events << t;
            onMove(p, t);
        };
        inner_->start();
    }

private:
    std::unique_ptr<AbstractMouseTracker> inner_;
};

// The real drag monitor, reachable by the test.
class ExposedDragMonitor final : public AbstractDragSessionMonitor {
public:
    explicit ExposedDragMonitor(std::unique_ptr<AbstractDragSessionMonitor> inner) : inner_(std::move(inner))
    {
        // The inner monitor's callbacks are redirected here once and look up this object's
        // classify and isEnabled when called, so those may be set after construction. How the
        // inner monitor gets at the drag data is left alone.
        inner_->classify = [this](const QStringList& types) {
            classified << types;
            return classify(types);
        };
        inner_->isEnabled = [this] { return isEnabled(); };
    }
    NotchDropTarget::Interest update(PointerEventType type, QPointF p) override { return last = inner_->update(type, p); }
    DragSessionMonitor* real() const { return dynamic_cast<DragSessionMonitor*>(inner_.get()); }
    Interest last = Interest::None;
    // What the monitor asked the drop target; the panel asks it too while a drag is over it.
    QList<QStringList> classified;

private:
    std::unique_ptr<AbstractDragSessionMonitor> inner_;
};

// The helper application in its own process.
class Helper {
public:
    explicit Helper(const QStringList& arguments)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(TAVIK_INPUT_HELPER), arguments);
    }
    ~Helper()
    {
        // Closing stdin gives the helper an end of input. If it is still there after 3 s it is
        // killed, and the second wait collects it so that the QProcess is not destroyed while
        // running.
        process.closeWriteChannel();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    bool waitForLine(const QByteArray& prefix)
    {
        return waitFor([&] {
            // Lines that do not match are consumed and lost, so waits have to follow the order in
            // which the helper prints. canReadLine leaves an unfinished line in the buffer for the
            // next round.
            while (process.canReadLine()) {
                const QByteArray line = process.readLine().trimmed();
                if (line.startsWith(prefix))
                    return true;
            }
            return false;
        });
    }
    void tell(const QByteArray& line) { process.write(line + '\n'); }
    QProcess process;
};

// A drag source of another toolkit: it takes the drag selection and answers TARGETS with its
// types, or refuses as Qt's sources do.
class FakeDragSource {
public:
    explicit FakeDragSource(QList<QByteArray> types) : types_(std::move(types))
    {
        c_ = xcb_connect(nullptr, nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        window_ = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0,
            nullptr);
        xcb_flush(c_);
    }
    ~FakeDragSource() { xcb_disconnect(c_); }
    void takeSelection()
    {
        xcb_set_selection_owner(c_, window_, atom("XdndSelection"), XCB_CURRENT_TIME);
        xcb_flush(c_);
    }
    int requests = 0;
    // Answers what was asked so far.
    void serve()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                const auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
                ++requests;
                xcb_selection_notify_event_t n{};
                n.response_type = XCB_SELECTION_NOTIFY;
                n.time = r->time;
                n.requestor = r->requestor;
                n.selection = r->selection;
                n.target = r->target;
                // A property of None tells the requestor that the conversion was refused. It stays
                // that way for an empty type list and for a target other than TARGETS.
                n.property = XCB_NONE;
                if (!types_.isEmpty() && r->target == atom("TARGETS")) {
                    // TARGETS lists itself as well, so two offered types give three atoms; the
                    // drop target is expected to see the two.
                    QList<xcb_atom_t> atoms{atom("TARGETS")};
                    for (const QByteArray& t : std::as_const(types_))
                        atoms << atom(t.constData());
                    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r->requestor, r->property, XCB_ATOM_ATOM, 32, atoms.size(), atoms.data());
                    n.property = r->property;
                }
                xcb_send_event(c_, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
                xcb_flush(c_);
            }
            free(e);
        }
    }

private:
    xcb_atom_t atom(const char* name)
    {
        auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : 0;
        free(r);
        return a;
    }
    QList<QByteArray> types_;
    xcb_connection_t* c_;
    xcb_window_t window_ = 0;
};

// Lets real X traffic (this app's and the helper's) happen.
void settleX(int ms = 30) { waitFor([] { return false; }, ms); }

// Members are destroyed in reverse order, so the manager goes before the rig whose settings and
// center it was given. tracker and drags point into objects that were moved into the manager's
// services and must not be used once those are gone.
class DesktopInputTest : public ::testing::Test {
protected:
    NotchRig rig;
    std::unique_ptr<NotchManager> manager;
    RecordingTracker* tracker = nullptr;
    ExposedDragMonitor* drags = nullptr;
    FakeDevice device;
    Interest answer = Interest::Yes;
    const QPoint notch{960, 8};
    const QPoint away{960, 600};

    void SetUp() override
    {
        parkPointer();
        NotchManager::Services services = rig.desktop.managerServices(rig.scheduler, HapticPerformer::none());
        auto t = std::make_unique<RecordingTracker>(std::move(services.mouseTracker));
        tracker = t.get();
        services.mouseTracker = std::move(t);
        auto d = std::make_unique<ExposedDragMonitor>(std::move(services.dragMonitor));
        drags = d.get();
        services.dragMonitor = std::move(d);
        manager = std::make_unique<NotchManager>(rig.settings, rig.center, [] {}, std::move(services));
        manager->start();
        ASSERT_FALSE(manager->controllers().isEmpty());
    }

    NotchViewModel& model() const { return manager->controllers().first()->viewModel(); }

    void setDropTarget()
    {
        rig.addTabs({QStringLiteral("home2"), QStringLiteral("shelf")});
        NotchDropTarget target;
        target.tabID = QStringLiteral("shelf");
        target.interest = [this](const QStringList&) { return answer; };
        target.setTargeted = [](bool) {};
        target.perform = [](const QMimeData&) { return false; };
        rig.center.setDropTarget(target);
    }
};

TEST_F(DesktopInputTest, PointerMotionAnywhereOpensAfterTheHoverDelayAndClosesAfterLeaving)
{
    const double delay = rig.settings.hoverDelay();
    // A warp makes no raw event: the notch hears nothing until the pointer really moves.
    ASSERT_TRUE(xdotool({"mousemove", "960", "300"}));
    settleX();
    EXPECT_FALSE(model().isHovering());
    // 300 - 292 = 8 puts the pointer at the height of notch; the -- keeps xdotool from taking -292
    // for an option.
    ASSERT_TRUE(xdotool({"mousemove_relative", "--", "0", "-292"}));
    ASSERT_TRUE(waitFor([&] { return model().isHovering(); }));
    EXPECT_EQ(tracker->events.last(), PointerEventType::MouseMoved);
    EXPECT_FALSE(model().isOpen());
    // Nine tenths of the delay leave it closed and the last tenth opens it, which pins the opening
    // to hoverDelay() whatever its value.
    rig.scheduler.advanceSeconds(delay * 0.9);
    EXPECT_FALSE(model().isOpen());
    rig.scheduler.advanceSeconds(delay * 0.1);
    ASSERT_TRUE(model().isOpen());

    // Away and back within 0.15 s: it stays open.
    device.moveTo(away.x(), away.y());
    ASSERT_TRUE(waitFor([&] { return !model().isHovering(); }));
    // The return comes 0.1 s into the 0.15 s of grace, and the full second afterwards shows that
    // the pending close was dropped.
    rig.scheduler.advanceSeconds(0.1);
    device.moveTo(notch.x(), notch.y() + 100); // inside the open notch
    ASSERT_TRUE(waitFor([&] { return model().isHovering(); }));
    rig.scheduler.advanceSeconds(1);
    EXPECT_TRUE(model().isOpen());

    // Away for good: closed 0.15 s later.
    device.moveTo(away.x(), away.y());
    ASSERT_TRUE(waitFor([&] { return !model().isHovering(); }));
    rig.scheduler.advanceSeconds(0.14);
    EXPECT_TRUE(model().isOpen());
    rig.scheduler.advanceSeconds(0.01);
    EXPECT_FALSE(model().isOpen());
}

// Eight inputs give six reports: the right button's press and release add no entry of their own,
// but while it is held motion becomes a right drag. Motion after the last release is plain again.
TEST_F(DesktopInputTest, ButtonsAreReportedAsPressesDragsAndReleases)
{
    device.moveTo(300, 700);
    device.press(1);
    device.moveBy(3, 0);
    device.release(1);
    device.press(3);
    device.moveBy(3, 0);
    device.release(3);
    device.moveBy(3, 0);
    using T = PointerEventType;
    const QList<T> expected{T::MouseMoved, T::LeftMouseDown, T::LeftMouseDragged, T::LeftMouseUp, T::RightMouseDragged, T::MouseMoved};
    ASSERT_TRUE(waitFor([&] { return tracker->events.size() >= expected.size(); }));
    settleX();
    EXPECT_EQ(tracker->events, expected);
}

TEST_F(DesktopInputTest, ADragFromAnotherApplicationIsClassifiedOnceAndOpensTheDropTargetsTab)
{
    struct Case {
        QStringList types;
    };
    // Three types or fewer are read from the source's TARGETS, more from its XdndTypeList.
    const QList<QStringList> cases{{"text/uri-list", "application/x-tavik-a"},
        {"text/uri-list", "application/x-tavik-a", "application/x-tavik-b", "application/x-tavik-c"}};
    setDropTarget();
    for (const QStringList& types : cases) {
        SCOPED_TRACE(types.join(' ').toStdString());
        drags->classified.clear();
        Helper helper(QStringList{"drag", "100", "500", "400", "300"} + types);
        ASSERT_TRUE(helper.waitForLine("ready"));
        device.moveTo(300, 650);
        settleX();
        device.press(1);
        settleX();
        // Twelve moves of 2 are 24 points at most, which keeps the gesture within the 40 points
        // and twelve events after which the monitor gives up; the loop ends as soon as the drag
        // has been classified.
        for (int i = 0; i < 12 && drags->classified.isEmpty(); ++i) {
            device.moveBy(2, 0);
            settleX();
        }
        ASSERT_EQ(drags->classified.size(), 1);
        const QStringList seen = drags->classified.first();
        for (const QString& t : types)
            EXPECT_TRUE(seen.contains(t)) << seen.join(' ').toStdString();
        EXPECT_FALSE(seen.contains(u"TARGETS"));
        EXPECT_EQ(drags->last, Interest::Yes);

        // Over the notch: it opens on the drop target's tab; the monitor asked only once.
        for (int i = 0; i < 8; ++i) {
            device.moveTo(960 - (7 - i) * 80, notch.y() + (7 - i) * 80);
            settleX(10);
        }
        ASSERT_TRUE(waitFor([&] { return model().isOpen(); }));
        EXPECT_EQ(model().selectedTab(), u"shelf");
        EXPECT_EQ(drags->last, Interest::Yes);
        EXPECT_EQ(drags->classified.size(), 1);

        device.moveTo(away.x(), away.y());
        settleX();
        device.release(1);
        ASSERT_TRUE(helper.waitForLine("dropped"));
        ASSERT_TRUE(waitFor([&] { return tracker->events.last() == PointerEventType::LeftMouseUp; }));
        EXPECT_EQ(drags->last, Interest::None);
        model().close();
    }
}

TEST_F(DesktopInputTest, ASourceWithFewTypesIsAskedForItsTargets)
{
    setDropTarget();
    struct Case {
        QList<QByteArray> offered;
        QStringList seen;
    };
    const Case cases[] = {{{"text/uri-list", "application/x-tavik-z"}, {"text/uri-list", "application/x-tavik-z"}},
        // Refused, no type list: the drop target hears of a drag without types.
        {{}, {}}};
    for (const Case& c : cases) {
        drags->classified.clear();
        FakeDragSource source(c.offered);
        device.moveTo(300, 650);
        device.press(1);
        settleX();
        // Ownership changes after the press has been handled; taken earlier, it would belong to
        // the state the press starts from and not count as a new drag.
        source.takeSelection();
        for (int i = 0; i < 12 && drags->classified.isEmpty(); ++i) {
            device.moveBy(2, 0);
            // A request may come before or during the pause, so it is served on both sides of it
            // and the answer is there for the next move at the latest.
            source.serve();
            settleX(10);
            source.serve();
        }
        EXPECT_EQ(source.requests, 1);
        // For the refused case this is a list holding one empty list, which differs from the empty
        // list of a monitor that asked nothing.
        EXPECT_EQ(drags->classified, QList<QStringList>{c.seen});
        device.release(1);
        settleX();
    }
}

TEST_F(DesktopInputTest, AGestureThatPutsUpNoDragDataIsGivenUp)
{
    setDropTarget();
    Helper helper({"drag", "100", "500", "400", "300", "text/uri-list"});
    ASSERT_TRUE(helper.waitForLine("ready"));

    // Twelve events close to the press, too short for the helper to start its drag; the drag it
    // starts afterwards is no longer looked at.
    device.moveTo(300, 650);
    device.press(1);
    // The offsets alternate between +1 and -1, so the pointer stays within 1 of the press and the
    // limit on events is reached, not the one on distance.
    for (int i = 0; i < 12; ++i)
        device.moveBy(i % 2 ? -1 : 1, 0);
    ASSERT_TRUE(waitFor([&] { return drags->real()->gesture() && drags->real()->gesture()->checks == 12; }));
    EXPECT_TRUE(drags->real()->gesture()->isDecided);
    // Ten moves of 5 carry the pointer 50 away, far enough for the helper to start its drag; the
    // "dropped" line awaited below confirms that there was a drag to miss.
    for (int i = 0; i < 10; ++i) {
        device.moveBy(5, 0);
        settleX();
    }
    EXPECT_TRUE(drags->classified.isEmpty());
    EXPECT_EQ(drags->last, Interest::None);
    device.release(1);
    ASSERT_TRUE(helper.waitForLine("dropped"));

    // More than 40 points in one move before any drag data: given up at once.
    device.moveTo(300, 650);
    device.press(1);
    settleX();
    // 41 is just past 40, and checks == 1 shows that distance ended the watch on the first event.
    device.moveBy(41, 0);
    ASSERT_TRUE(waitFor([&] { return drags->real()->gesture() && drags->real()->gesture()->checks == 1; }));
    EXPECT_TRUE(drags->real()->gesture()->isDecided);
    for (int i = 0; i < 5; ++i) {
        device.moveBy(2, 0);
        settleX();
    }
    EXPECT_TRUE(drags->classified.isEmpty());
    device.release(1);
    ASSERT_TRUE(helper.waitForLine("dropped"));
}

TEST(DesktopInputSession, WaylandSessionsGetNoGlobalPointerAndSaySoOnce)
{
    NotchRig rig;
    LogCapture log;
    // The variable takes effect per call to managerServices: while it is set, the services are not
    // the X11 classes; once it is unset, a later call gives the real tracker. It is removed right
    // after the block so that the rest of the process runs as an X11 session.
    qputenv("WAYLAND_DISPLAY", "wayland-test");
    {
        NotchManager::Services a = rig.desktop.managerServices(rig.scheduler, HapticPerformer::none());
        NotchManager::Services b = rig.desktop.managerServices(rig.scheduler, HapticPerformer::none());
        EXPECT_EQ(dynamic_cast<MouseTracker*>(a.mouseTracker.get()), nullptr);
        EXPECT_EQ(dynamic_cast<DragSessionMonitor*>(b.dragMonitor.get()), nullptr);
    }
    qunsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(log.count(QStringLiteral("Global pointer events are not available (X11 sees only part of a Wayland desktop); the notch "
                                       "follows the pointer only over its own panel")),
        1);
    NotchManager::Services x = rig.desktop.managerServices(rig.scheduler, HapticPerformer::none());
    EXPECT_NE(dynamic_cast<MouseTracker*>(x.mouseTracker.get()), nullptr);
}

// Under a window manager.
class DesktopFullscreenTest : public DesktopInputTest {};

TEST_F(DesktopFullscreenTest, AWindowGoingFullScreenHidesTheNotchUntilTheSettingIsOff)
{
    rig.settings.setHideInFullscreen(true);
    NotchWindowController* c = manager->controllers().first();
    Helper helper({"window"});
    ASSERT_TRUE(helper.waitForLine("ready"));
    settleX(100);
    EXPECT_FALSE(c->isHidden());
    EXPECT_TRUE(rig.center.hasVisibleNotch());

    // Opened first so that the check further down, after the notch is back, shows that hiding also
    // closed it.
    model().open();
    helper.tell("full");
    ASSERT_TRUE(waitFor([&] { return c->isHidden(); }));
    EXPECT_FALSE(rig.center.hasVisibleNotch());
    EXPECT_FALSE(c->panel().isVisible());

    rig.settings.setHideInFullscreen(false);
    ASSERT_TRUE(waitFor([&] { return !c->isHidden() && c->panel().isVisible(); }));
    EXPECT_TRUE(rig.center.hasVisibleNotch());
    EXPECT_FALSE(model().isOpen());
    // Qt may report the panel visible before the server has mapped it, so the server is asked as
    // well.
    ASSERT_TRUE(waitFor([&] { return xserver::isViewable(xserver::id(c->panel())); }));

    // Back from full screen with the setting on again: nothing to hide.
    rig.settings.setHideInFullscreen(true);
    ASSERT_TRUE(waitFor([&] { return c->isHidden(); }));
    helper.tell("normal");
    ASSERT_TRUE(waitFor([&] { return !c->isHidden(); }));
    EXPECT_TRUE(rig.center.hasVisibleNotch());
}

} // namespace
