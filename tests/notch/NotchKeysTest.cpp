/*
 * Feeds single key presses, each with a snapshot of the notch's state, to the static mapping
 * NotchKeys::action and compares the action that comes back. No window or event loop takes part: a
 * row of the table holds the whole input, so rows don't depend on each other or on their order.
 */
#include "notch/NotchKeys.h"

#include <gtest/gtest.h>

using namespace tavik;
using Action = NotchKeys::Action;

namespace {

// One row of the table; the text in what is printed when the row fails, since all rows share one
// EXPECT.
struct Case {
    const char* what;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool capsLock;
    NotchKeys::Context context;
    Action expected;
};

// An open notch on the home tab without a track unless told otherwise. Fields not set here keep
// the context's defaults, so rows about text editing or full keyboard access switch those on
// through with().
NotchKeys::Context open(bool onHome = true, bool hasTrack = false)
{
    NotchKeys::Context c;
    c.isOpen = true;
    c.onHome = onHome;
    c.hasTrack = hasTrack;
    return c;
}

// Changes its own copy and returns it. The plain function pointer accepts only lambdas that
// capture nothing.
NotchKeys::Context with(NotchKeys::Context c, void (*change)(NotchKeys::Context&))
{
    change(c);
    return c;
}

} // namespace

TEST(NotchKeys, Table)
{
    const Case cases[] = {
        {"Escape closes", Qt::Key_Escape, {}, false, open(), Action::Close},
        {"Left", Qt::Key_Left, {}, false, open(), Action::PreviousTab},
        {"Right", Qt::Key_Right, {}, false, open(), Action::NextTab},
        {"keypad arrows carry the keypad flag", Qt::Key_Left, Qt::KeypadModifier, false, open(), Action::PreviousTab},
        {"Ctrl+Left passes", Qt::Key_Left, Qt::ControlModifier, false, open(), Action::None},
        {"Shift+Right passes", Qt::Key_Right, Qt::ShiftModifier, false, open(), Action::None},
        {"Alt+Escape passes", Qt::Key_Escape, Qt::AltModifier, false, open(), Action::None},
        {"Super+Right passes", Qt::Key_Right, Qt::MetaModifier, false, open(), Action::None},
        {"AltGr+Right passes", Qt::Key_Right, Qt::GroupSwitchModifier, false, open(), Action::None},
        {"Caps Lock makes every key pass", Qt::Key_Escape, {}, true, open(), Action::None},
        {"Caps Lock with an arrow", Qt::Key_Right, Qt::KeypadModifier, true, open(), Action::None},
        {"closed notch takes nothing", Qt::Key_Escape, {}, false, NotchKeys::Context{}, Action::None},
        {"a text input keeps its keys", Qt::Key_Escape, {}, false,
            with(open(), [](NotchKeys::Context& c) { c.editingText = true; }), Action::None},
        {"other keys pass", Qt::Key_A, {}, false, open(), Action::None},
        {"Space on home with a track toggles playback", Qt::Key_Space, {}, false, open(true, true), Action::TogglePlayPause},
        {"Space on home without a track", Qt::Key_Space, {}, false, open(true, false), Action::None},
        {"Space on a module's tab", Qt::Key_Space, {}, false, open(false, true), Action::None},
        {"Space with full keyboard access belongs to the focused control", Qt::Key_Space, {}, false,
            with(open(true, true), [](NotchKeys::Context& c) { c.fullKeyboardAccess = true; }), Action::None},
    };
    // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
    for (const Case& c : cases)
        EXPECT_EQ(NotchKeys::action({c.key, c.modifiers, c.capsLock}, c.context), c.expected) << c.what;
}
