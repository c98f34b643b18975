/*
 * Checks what the permission code reports on Linux when there is no X11 connection. The first test
 * covers the accessibility check itself, the second runs a PermissionCenter with the system asker,
 * absent calendar and clipboard access and a manual scheduler. Instead of opening alerts or
 * settings pages, the asker writes log lines, so the captured log shows what was asked for.
 */
#include "PermissionFakes.h"

#include "app/core/AppSettings.h"
#include "app/core/Log.h"
#include "app/core/UserDefaults.h"
#include "app/system/AccessibilityTrust.h"
#include "app/system/PermissionCenter.h"

#include "ManualScheduler.h"

#include <gtest/gtest.h>

using namespace tavik;
using namespace tavik::test;
using namespace std::chrono_literals;

// These run on the offscreen platform: no X11 connection, so nothing the app needs is usable.
TEST(LinuxPermissions, WithoutX11AccessibilityIsOffAndSaysWhy)
{
    const InputAccess access = currentInputAccess();
    EXPECT_FALSE(access.usable);
    EXPECT_EQ(access.reason, u"the app is not running on X11");

    LogCapture log;
    const auto isTrusted = systemAccessibilityTrust();
    EXPECT_FALSE(isTrusted());
    // The second call is there for the log check below: two refusals for the same reason must
    // leave one line, not two.
    EXPECT_FALSE(isTrusted());
    EXPECT_EQ(log.messages(QStringLiteral("permissions")), QStringList{QStringLiteral("Accessibility is off: the app is not running on X11")});
}

TEST(LinuxPermissions, TheLinuxAskerOnlyLogsAndTheWaitEndsWhenTheOwnerStops)
{
    LogCapture log;
    UserDefaults defaults{QString()};
    AppSettings settings{defaults};
    AbsentCalendarAccess calendar;
    AbsentClipboardAccess clipboard;
    FakeApplicationActivity apps;
    ManualScheduler scheduler;
    // The center is built from the objects above, which are declared first and so outlive it.
    PermissionCenter center(settings, calendar, clipboard, defaults, PermissionAsker::system(), apps, scheduler,
        systemAccessibilityTrust());

    // Each permission has its own answer here: missing calendar access reads as restricted and not
    // as off, while clipboard reading counts as granted.
    EXPECT_EQ(center.status(Permission::calendars), PermissionStatus::restricted);
    EXPECT_EQ(center.status(Permission::accessibility), PermissionStatus::off);
    EXPECT_EQ(center.status(Permission::pasteFromOtherApps), PermissionStatus::granted);
    EXPECT_EQ(center.status(Permission::automation), PermissionStatus::perApp);

    center.request(Permission::accessibility);
    EXPECT_TRUE(log.contains(QStringLiteral("No Accessibility alert to show: the app is not running on X11"), QStringLiteral("permissions")));
    // The alert line is there right after the request; the settings page is looked for after 1.5 s
    // of scheduler time.
    scheduler.advance(1500ms);
    EXPECT_TRUE(log.contains(QStringLiteral("No System Settings to open x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"),
        QStringLiteral("permissions")));
    EXPECT_EQ(center.waiting(), PermissionWait::systemSettings(Permission::accessibility));
    // The wait has no time limit that an hour would reach. Accessibility stays off, so only
    // stopWaiting() ends it here.
    scheduler.advance(1h);
    EXPECT_EQ(center.waiting(), PermissionWait::systemSettings(Permission::accessibility));
    center.stopWaiting();
    EXPECT_EQ(center.waiting(), std::nullopt);

    // Linux gates no clipboard reading: the page is opened (logged) as for any answered one.
    center.request(Permission::pasteFromOtherApps);
    // No time is advanced after this request: for an already granted permission the page is asked
    // for at once, and the center waits on it all the same.
    EXPECT_TRUE(log.contains(QStringLiteral("No System Settings to open x-apple.systempreferences:com.apple.preference.security?Privacy_Pasteboard")));
    EXPECT_EQ(center.waiting(), PermissionWait::systemSettings(Permission::pasteFromOtherApps));
}
