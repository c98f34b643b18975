#pragma once

#include <QString>

#include <functional>

struct xcb_connection_t;

namespace tavik {

// Whether the X11 input facilities that stand in for what Accessibility gates elsewhere are
// usable: XTEST for synthetic key presses (paste after choosing) and XInput 2.2 for global
// key and pointer events (the media-key tap). Linux asks the user for neither.
struct InputAccess {
    bool usable = false;
    QString reason; // why not, when not usable
    bool operator==(const InputAccess&) const = default;
};

InputAccess inputAccess(xcb_connection_t* connection);
// Over the application's own X11 connection; not usable when the app does not run on X11.
InputAccess currentInputAccess();

// The trust check of the permission centre: currentInputAccess().usable, logging the reason
// whenever the answer changes to not usable.
std::function<bool()> systemAccessibilityTrust();

} // namespace tavik
