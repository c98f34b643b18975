/*
 * Opens the system settings page for the pasteFromOtherApps permission.
 */
#include "ClipboardAccess.h"

#include "Permission.h"
#include "PermissionAsker.h"

namespace tavik {

void AbsentClipboardAccess::openSettings()
{
    openSystemSettingsPage(settingsURL(Permission::pasteFromOtherApps));
}

} // namespace tavik
