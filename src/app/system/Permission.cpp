/*
 * Maps each permission to its settings page and to the text that names a wait.
 */
#include "Permission.h"

namespace tavik {

bool isAskedInApp(Permission permission)
{
    // For the other two permissions the answer is false.
    return permission == Permission::calendars || permission == Permission::pasteFromOtherApps;
}

QString settingsURL(Permission permission)
{
    QString page;
    switch (permission) {
    case Permission::calendars:
        page = QStringLiteral("Privacy_Calendars");
        break;
    case Permission::accessibility:
        page = QStringLiteral("Privacy_Accessibility");
        break;
    case Permission::pasteFromOtherApps:
        page = QStringLiteral("Privacy_Pasteboard");
        break;
    case Permission::automation:
        page = QStringLiteral("Privacy_Automation");
        break;
    }
    // Each case fills in the page, so calendars gives a link ending in "?Privacy_Calendars"; a new
    // permission needs its own case, or its link would name no page.
    return QStringLiteral("x-apple.systempreferences:com.apple.preference.security?") + page;
}

QString PermissionWait::description() const
{
    const QString name = kind == Kind::alert ? QStringLiteral("alert") : QStringLiteral("systemSettings");
    return name + u'(' + toString(permission) + u')';
}

} // namespace tavik
