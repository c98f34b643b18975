#include "NotchKeys.h"

namespace tavik {

NotchKeys::Action NotchKeys::action(const Press& press, const Context& context)
{
    if (!context.isOpen || context.editingText)
        return Action::None;
    // Keypad keys (the arrows among them) carry the keypad flag; it does not count. Caps Lock
    // does, as any other modifier.
    constexpr Qt::KeyboardModifiers modifiers =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::GroupSwitchModifier;
    if ((press.modifiers & modifiers) || press.capsLock)
        return Action::None;
    switch (press.key) {
    case Qt::Key_Space:
        if (context.fullKeyboardAccess || !context.onHome || !context.hasTrack)
            return Action::None;
        return Action::TogglePlayPause;
    case Qt::Key_Escape:
        return Action::Close;
    case Qt::Key_Left:
        return Action::PreviousTab;
    case Qt::Key_Right:
        return Action::NextTab;
    default:
        return Action::None;
    }
}

} // namespace tavik
