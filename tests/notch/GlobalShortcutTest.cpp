/*
 * Follows global shortcuts from their stored text to a key press that opens the notch. The
 * registry tests use a fake grabber to see which keys are held and to force failures; the other
 * tests grab keys on the X server and press them with xdotool. Registration needs both a handler
 * and a readable key: the registry then asks the grabber for the key, and the grabber's pressed
 * signal leads back to the handler by id.
 */
#include "app/core/Log.h"
#include "app/core/UserDefaults.h"
#include "notch/NotchManager.h"
#include "notch/NotchPanel.h"
#include "notch/NotchViewModel.h"
#include "platform/GlobalKeyGrabber.h"
#include "platform/ShortcutRegistry.h"

#include "NotchDesktopSupport.h"

#include <QKeySequence>

#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::test;

namespace {

const QKeyCombination kCtrlAltN(Qt::ControlModifier | Qt::AltModifier, Qt::Key_N);

class FakeKeyGrabber final : public GlobalKeyGrabber {
public:
    QString reason;
    Result result = Result::Grabbed;
    QHash<int, QKeyCombination> grabs;
    QString unavailableReason() const override { return reason; }
    Result grab(int id, QKeyCombination key) override
    {
        // The old key goes first, so a failed grab leaves the id with none, not the earlier key.
        grabs.remove(id);
        if (result == Result::Grabbed)
            grabs.insert(id, key);
        return result;
    }
    void ungrab(int id) override { grabs.remove(id); }
    void press(int id, quint32 time) { Q_EMIT pressed(id, time); }
};

} // namespace

TEST(ShortcutRegistry, NamedShortcutsLiveInTheUserDefaults)
{
    UserDefaults defaults{QString{}};
    FakeKeyGrabber grabber;
    ShortcutRegistry registry(defaults, grabber);
    QList<quint32> presses;

    // No default key: registered by name, nothing grabbed.
    registry.onKeyDown(QStringLiteral("toggleNotch"), [&](quint32 t) { presses << t; });
    EXPECT_EQ(registry.shortcut(QStringLiteral("toggleNotch")), std::nullopt);
    EXPECT_FALSE(registry.isRegistered(QStringLiteral("toggleNotch")));
    EXPECT_TRUE(grabber.grabs.isEmpty());

    // The handler is already known, so setting the key stores its text and grabs it in one step.
    // The id is the registry's choice, which is why the test reads it from the fake before
    // pressing.
    registry.setShortcut(QStringLiteral("toggleNotch"), kCtrlAltN);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("Shortcut.toggleNotch")), QStringLiteral("Ctrl+Alt+N"));
    EXPECT_TRUE(registry.isRegistered(QStringLiteral("toggleNotch")));
    ASSERT_EQ(grabber.grabs.size(), 1);
    grabber.press(grabber.grabs.keys().first(), 42);
    EXPECT_EQ(presses, QList<quint32>{42});

    registry.setShortcut(QStringLiteral("toggleNotch"), std::nullopt);
    EXPECT_FALSE(defaults.object(QStringLiteral("Shortcut.toggleNotch")).isValid());
    EXPECT_TRUE(grabber.grabs.isEmpty());

    // What cannot be read is no key.
    for (const char* stored : {"", "Ctrl+", "Ctrl+A, Ctrl+B", "not a key at all"}) {
        defaults.setString(QStringLiteral("Shortcut.other"), QString::fromLatin1(stored));
        EXPECT_EQ(registry.shortcut(QStringLiteral("other")), std::nullopt) << stored;
    }
}

TEST(ShortcutRegistry, SaysWhyAShortcutStaysUnregistered)
{
    UserDefaults defaults{QString{}};
    // Stored before the registry exists, so onKeyDown finds the key and tries the grab right away.
    defaults.setString(QStringLiteral("Shortcut.toggleNotch"), QStringLiteral("Ctrl+Alt+N"));
    FakeKeyGrabber grabber;
    LogCapture log;

    grabber.reason = QStringLiteral("not an X11 session");
    grabber.result = GlobalKeyGrabber::Result::Unavailable;
    {
        // The braces end this registry before the second one uses the same grabber.
        ShortcutRegistry registry(defaults, grabber);
        registry.onKeyDown(QStringLiteral("toggleNotch"), [](quint32) {});
        EXPECT_FALSE(registry.isRegistered(QStringLiteral("toggleNotch")));
        EXPECT_TRUE(log.contains(QStringLiteral("Global shortcuts are not available (not an X11 session); \"toggleNotch\" stays unregistered")));
    }

    grabber.reason.clear();
    grabber.result = GlobalKeyGrabber::Result::Taken;
    ShortcutRegistry registry(defaults, grabber);
    registry.onKeyDown(QStringLiteral("toggleNotch"), [](quint32) {});
    EXPECT_FALSE(registry.isRegistered(QStringLiteral("toggleNotch")));
    EXPECT_TRUE(log.contains(QStringLiteral("The shortcut Ctrl+Alt+N for \"toggleNotch\" is taken by another application")));
}

TEST(GlobalShortcut, KeyGrabOnTheXServer)
{
    const auto grabber = makeGlobalKeyGrabber();
    ASSERT_TRUE(grabber->unavailableReason().isEmpty());
    QList<quint32> presses;
    QObject::connect(grabber.get(), &GlobalKeyGrabber::pressed, [&](int id, quint32 time) {
        EXPECT_EQ(id, 7);
        presses << time;
    });
    ASSERT_EQ(grabber->grab(7, kCtrlAltN), GlobalKeyGrabber::Result::Grabbed);
    EXPECT_EQ(grabber->grab(8, QKeyCombination(Qt::Key_unknown)), GlobalKeyGrabber::Result::UnknownKey);

    ASSERT_TRUE(xdotool({"key", "ctrl+alt+n"}));
    ASSERT_TRUE(waitFor([&] { return presses.size() == 1; }));
    EXPECT_GT(presses.first(), 0u);
    // With Caps Lock on too, and another key with the same modifiers does nothing.
    ASSERT_TRUE(xdotool({"key", "Caps_Lock", "ctrl+alt+m", "ctrl+alt+n", "Caps_Lock"}));
    ASSERT_TRUE(waitFor([&] { return presses.size() == 2; }));

    // Another client holds it now.
    const auto other = makeGlobalKeyGrabber();
    EXPECT_EQ(other->grab(1, kCtrlAltN), GlobalKeyGrabber::Result::Taken);

    // X gives a key combination to one client at a time; after the release the same request
    // succeeds, and the last ungrab leaves the key free for the next test.
    grabber->ungrab(7);
    EXPECT_EQ(other->grab(1, kCtrlAltN), GlobalKeyGrabber::Result::Grabbed);
    other->ungrab(1);
}

TEST(GlobalShortcut, ToggleNotchTakesTheKeyboardWithTheKeyPress)
{
    NotchRig rig;
    rig.desktop.shortcuts().setShortcut(NotchManager::kToggleShortcut, kCtrlAltN);
    auto manager = rig.makeManager(true);
    manager->start();
    ASSERT_TRUE(rig.desktop.shortcuts().isRegistered(NotchManager::kToggleShortcut));
    NotchWindowController& notch = *manager->controllers().first();
    // The focus before the key press is the reference: opening moves it to the panel, and the
    // second press must give it back to this window.
    const xcb_window_t before = xserver::focus();

    ASSERT_TRUE(xdotool({"key", "ctrl+alt+n"}));
    ASSERT_TRUE(waitFor([&] { return notch.panel().isKey(); }));
    EXPECT_TRUE(notch.viewModel().isOpen());
    EXPECT_EQ(xserver::focus(), xserver::id(notch.panel()));

    ASSERT_TRUE(xdotool({"key", "ctrl+alt+n"}));
    ASSERT_TRUE(waitFor([&] { return !notch.panel().isKey(); }));
    EXPECT_FALSE(notch.viewModel().isOpen());
    EXPECT_EQ(xserver::focus(), before);
}
