#include "platform/CompositingManager.h"

#include <QGuiApplication>
#include <QSignalSpy>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace tavik;

namespace {

// The 0 asks the server to create the atom if it does not exist yet. A failed request yields
// XCB_ATOM_NONE, and free() accepts the null reply.
xcb_atom_t intern(xcb_connection_t* c, const char* name)
{
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

// Another client that claims a compositing manager's selection, as a compositor does when it
// starts, without compositing anything.
class StandInCompositor {
public:
    // By convention the selection's suffix is the screen number, so _NET_WM_CM_S0 speaks for
    // screen 0.
    explicit StandInCompositor(const char* selection = "_NET_WM_CM_S0")
    {
        c_ = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        // A selection needs a window as its owner. This one is input-only and is never mapped, so
        // nothing appears on the screen.
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        selection_ = intern(c_, selection);
        xcb_set_selection_owner(c_, window_, selection_, XCB_CURRENT_TIME);
        sync();
    }
    ~StandInCompositor() { quit(); }

    bool owns() const
    {
        auto* reply = xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection_), nullptr);
        const bool mine = reply && reply->owner == window_;
        free(reply);
        return mine;
    }
    void release()
    {
        xcb_set_selection_owner(c_, XCB_NONE, selection_, XCB_CURRENT_TIME);
        sync();
    }
    // The server resets a selection to no owner when the owning window is destroyed, though the
    // connection stays open.
    void destroyWindow()
    {
        xcb_destroy_window(c_, window_);
        sync();
    }
    // Closing the connection makes the server destroy the client's window, and the selection goes
    // with it. The pointer is then cleared, so the destructor can call this again after a test has
    // already quit.
    void quit()
    {
        if (c_)
            xcb_disconnect(c_);
        c_ = nullptr;
    }

private:
    // Waits for a reply, which the server sends only after it has handled the earlier requests on
    // this connection. Without it they could still sit in the output buffer when the caller goes
    // on.
    void sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
};

} // namespace

TEST(CompositingManager, FollowsTheSelectionOwnerAsCompositorsComeAndGo)
{
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
    auto compositor = makeCompositingManager();
    EXPECT_FALSE(compositor->isRunning()) << "Xvfb runs none";
    QSignalSpy changes(compositor.get(), &CompositingManager::runningChanged);

    // Each way a compositor can leave: it quits, its selection window goes, it lets go.
    struct Case {
        const char* leaving;
        void (*leave)(StandInCompositor&);
    };
    const Case cases[] = {
        {"the compositor quits", [](StandInCompositor& s) { s.quit(); }},
        {"its selection window is destroyed", [](StandInCompositor& s) { s.destroyWindow(); }},
        {"it releases the selection", [](StandInCompositor& s) { s.release(); }},
    };
    for (const Case& c : cases) {
        StandInCompositor standIn;
        ASSERT_TRUE(standIn.owns());
        ASSERT_TRUE(changes.wait(5000)) << c.leaving;
        EXPECT_TRUE(compositor->isRunning()) << c.leaving;
        ASSERT_EQ(changes.size(), 1);
        EXPECT_TRUE(changes.takeFirst().at(0).toBool());

        c.leave(standIn);
        ASSERT_TRUE(changes.wait(5000)) << c.leaving;
        EXPECT_FALSE(compositor->isRunning()) << c.leaving;
        ASSERT_EQ(changes.size(), 1);
        EXPECT_FALSE(changes.takeFirst().at(0).toBool());
    }
}

TEST(CompositingManager, OneThatRunsAlreadyIsSeenAtOnce)
{
    // The selection is taken before the manager exists, and no event loop runs before the check,
    // so a change notice cannot supply the answer.
    StandInCompositor standIn;
    auto compositor = makeCompositingManager();
    EXPECT_TRUE(compositor->isRunning());
}
