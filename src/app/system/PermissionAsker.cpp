/*
 * Fills the asker's callbacks with functions that write to the permissions log or report that no
 * alert is showing, so a request can run its full course. Both routes to a settings page end in
 * openSystemSettingsPage().
 */
#include "PermissionAsker.h"

#include "AccessibilityTrust.h"
#include "Permission.h"

#include "app/core/Log.h"

namespace tavik {

namespace {
const Logger& log()
{
    static const Logger logger = makeLogger("permissions");
    return logger;
}
} // namespace

const PermissionAsker& PermissionAsker::system()
{
    // Built on the first call and kept, so callers may hold the reference or take a copy.
    static const PermissionAsker asker{
        [] {
            const InputAccess access = currentInputAccess();
            log().info("No Accessibility alert to show: %{public}s",
                access.usable ? QStringLiteral("the input extensions are usable") : access.reason);
        },
        [] { return isAccessibilityPromptShowing(); },
        [](const QString& url) { openSystemSettingsPage(url); },
        std::chrono::milliseconds(1500),
    };
    return asker;
}

bool isAccessibilityPromptShowing()
{
    return false;
}

void openAccessibilitySettings()
{
    openSystemSettingsPage(settingsURL(Permission::accessibility));
}

void openSystemSettingsPage(const QString& url)
{
    log().info("No System Settings to open %{public}s", url);
}

} // namespace tavik
