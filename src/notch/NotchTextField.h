#pragma once

#include <QObject>

namespace tavik {

// A text field inside a notch panel that can take the keyboard. A field registers itself as
// its panel's textField when it enters the panel, and then honours a pending keyboardRequested
// by focusing itself; it unregisters when it leaves; a mouse-down in it focuses it before the
// field's own handling.
class NotchTextField {
public:
    virtual ~NotchTextField() = default;
    // Makes the field's panel key (allowsKey, then the keyboard) and the field its focus item.
    virtual void focus() = 0;
};

} // namespace tavik

Q_DECLARE_INTERFACE(tavik::NotchTextField, "com.orvatesk.tavik.NotchTextField")
