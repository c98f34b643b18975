#pragma once

#include <Qt>

namespace tavik {

// The keys of the open notch while its panel has the keyboard.
struct NotchKeys {
    enum class Action { None, TogglePlayPause, Close, PreviousTab, NextTab };

    struct Press {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        bool capsLock = false;
    };

    struct Context {
        bool isOpen = false;
        // A text input has the focus and takes every key itself.
        bool editingText = false;
        // Keyboard navigation reaches every control, so Space belongs to the focused one.
        bool fullKeyboardAccess = false;
        bool onHome = false;
        bool hasTrack = false;
    };

    // None means the key is not handled and goes on to the focused item.
    static Action action(const Press& press, const Context& context);
};

} // namespace tavik
