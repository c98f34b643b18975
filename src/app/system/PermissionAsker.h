#pragma once

#include "app/core/Scheduler.h"

#include <QString>

#include <functional>

namespace tavik {

// The system operations the permission centre asks through. Main thread only.
struct PermissionAsker {
    // Shows the system's Accessibility alert.
    std::function<void()> promptForAccessibility;
    // Whether that alert's window is on screen.
    std::function<bool()> isAlertOnScreen;
    // Opens a URL (a System Settings page).
    std::function<void(const QString& url)> open;
    // How long to wait for the alert to come up.
    Duration alertWait = std::chrono::milliseconds(1500);

    // The app's asker. Linux has neither the Accessibility alert nor System Settings: the
    // prompt and the opening of a page are logged and do nothing else, and no alert is ever
    // on screen.
    static const PermissionAsker& system();
};

// The id of the application that shows the system's Accessibility alert, and of System
// Settings. No Linux application has either, so waits for them end only when the owner stops.
inline const QString kAccessibilityAlertAppID = QStringLiteral("com.apple.accessibility.universalAccessAuthWarn");
inline const QString kSystemSettingsAppID = QStringLiteral("com.apple.systempreferences");

bool isAccessibilityPromptShowing();
void openAccessibilitySettings();
// What opening a System Settings page amounts to here: a line in the log.
void openSystemSettingsPage(const QString& url);

} // namespace tavik
