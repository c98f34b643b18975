#pragma once

#include <QtGlobal>

#include <memory>

class QWindow;

namespace tavik {

// Gives a window that never takes focus by itself (a panel that does not activate its app) the
// keyboard, and gives it back to where it was.
class KeyboardFocus {
public:
    virtual ~KeyboardFocus() = default;
    // Focuses a shown window. eventTime is the X time of the user's event that asked for it (a
    // key press, a click); 0 uses the server's current time. False when the window
    // cannot take it now.
    virtual bool take(QWindow& window, quint32 eventTime) = 0;
    // When the window has the focus, hands it back to the window that had it before take(),
    // or lets it follow the pointer when that one is gone. The window stays shown.
    virtual void giveBack(QWindow& window) = 0;
};

// X11: SetInputFocus on the window itself, as an override-redirect window must do without a
// window manager's help. Elsewhere: the platform's window activation.
std::unique_ptr<KeyboardFocus> makeKeyboardFocus();

} // namespace tavik
