/*
 * Drives PermissionCenter through fakes for its calendar, clipboard, running applications, system
 * prompt and clock, so no real macOS dialog or waiting is involved. A test usually calls
 * request(), then plays the user's part: it activates or terminates an application, turns trust
 * on, or advances the scheduler. It then checks which wait is current, which settings pages were
 * opened and how often the callbacks ran. A request for accessibility may start in an alert wait
 * and move on to a System Settings wait, while other requests go to a settings page directly or to
 * the module concerned. The tests also pin down that observers and timers don't outlive the wait
 * they serve.
 */
#include "PermissionFakes.h"

#include "app/core/AppSettings.h"
#include "app/core/Log.h"
#include "app/core/UserDefaults.h"
#include "app/system/PermissionCenter.h"

#include "ManualScheduler.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace tavik;
using namespace tavik::test;
using namespace std::chrono_literals;

namespace {

const QString kEditor = QStringLiteral("org.example.Editor");

// Holds the fakes and the center under test. Member order matters: settings is built from
// defaults, and both must exist before the center is made.
class PermissionCenterTest : public ::testing::Test {
protected:
    PermissionCenterTest() { clipboard.set(ClipboardAccess::allowed); }

    // Builds the center on the first call, not in the fixture's constructor, so a test can store a
    // default or set trusted beforehand and have the center start from it. Later calls return the
    // same object until a test resets center_.
    PermissionCenter& center()
    {
        if (!center_) {
            center_ = std::make_unique<PermissionCenter>(settings, calendar, clipboard, defaults, asker.asker(), apps,
                scheduler, [this] { return trusted; });
            center_->setOnReturn([this] { ++returns; });
            center_->setOnFrontmostChange([this] { ++frontmostChanges; });
        }
        return *center_;
    }
    std::optional<PermissionWait> waiting() { return center().waiting(); }

    LogCapture log;
    UserDefaults defaults{QString()};
    AppSettings settings{defaults};
    FakeCalendarAccess calendar;
    FakeClipboardAccess clipboard;
    FakeApplicationActivity apps;
    FakeAsker asker;
    ManualScheduler scheduler;
    // The trust lambda reads this on each call. Flipping it sends no notification, so a test must
    // follow up with refreshAccessibility() or let the alert check run before the center notices.
    bool trusted = false;
    int returns = 0;
    int frontmostChanges = 0;
    // Declared after the fakes, settings and scheduler handed to its constructor, so it is
    // destroyed before them.
    std::unique_ptr<PermissionCenter> center_;

    const QString accessibilityURL = QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
};

} // namespace

TEST(Permission, RawValuesPagesAndWaits)
{
    struct Row {
        Permission permission;
        const char* raw;
        bool askedInApp;
        const char* page;
    };
    const Row rows[] = {
        {Permission::calendars, "calendars", true, "Privacy_Calendars"},
        {Permission::accessibility, "accessibility", false, "Privacy_Accessibility"},
        {Permission::pasteFromOtherApps, "pasteFromOtherApps", true, "Privacy_Pasteboard"},
        {Permission::automation, "automation", false, "Privacy_Automation"},
    };
    // Fatal on a mismatch, because the loop below uses the row index on allCases() too. It also
    // makes a newly added permission fail here until it gets a row, and the rows must keep the
    // enumeration's order.
    ASSERT_EQ(allCases<Permission>().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(allCases<Permission>()[i], r.permission);
        EXPECT_EQ(toString(r.permission), QLatin1String(r.raw));
        EXPECT_EQ(fromString<Permission>(QString::fromLatin1(r.raw)), r.permission);
        EXPECT_EQ(isAskedInApp(r.permission), r.askedInApp) << r.raw;
        EXPECT_EQ(settingsURL(r.permission), QStringLiteral("x-apple.systempreferences:com.apple.preference.security?") + QLatin1String(r.page));
    }
    // Matching is case-sensitive, and text that names no permission gives no value instead of a
    // default.
    EXPECT_EQ(fromString<Permission>(u"Accessibility"), std::nullopt);
    EXPECT_EQ(fromString<Permission>(u""), std::nullopt);
    EXPECT_EQ(PermissionWait::alert(Permission::accessibility).description(), u"alert(accessibility)");
    EXPECT_EQ(PermissionWait::systemSettings(Permission::calendars).description(), u"systemSettings(calendars)");
    // Two waits are equal only if both the kind and the permission agree; these two lines vary one
    // at a time.
    EXPECT_NE(PermissionWait::alert(Permission::calendars), PermissionWait::systemSettings(Permission::calendars));
    EXPECT_NE(PermissionWait::alert(Permission::calendars), PermissionWait::alert(Permission::automation));
}

TEST_F(PermissionCenterTest, StatusFollowsTheModulesAndTheTrust)
{
    // Each row differs from the state before it, starting from granted, because the fake's set()
    // emits nothing for an unchanged value. The same holds for the clipboard rows, which start
    // from allowed. Reordering rows can therefore break the signal count below.
    const std::pair<CalendarAuthorization, PermissionStatus> calendarRows[] = {
        {CalendarAuthorization::notDetermined, PermissionStatus::notAsked},
        {CalendarAuthorization::granted, PermissionStatus::granted},
        {CalendarAuthorization::denied, PermissionStatus::off},
        {CalendarAuthorization::restricted, PermissionStatus::restricted},
    };
    const std::pair<ClipboardAccess, PermissionStatus> clipboardRows[] = {
        {ClipboardAccess::notAsked, PermissionStatus::notAsked},
        {ClipboardAccess::allowed, PermissionStatus::granted},
        {ClipboardAccess::asks, PermissionStatus::asksEachTime},
        {ClipboardAccess::denied, PermissionStatus::off},
    };
    QSignalSpy changes(&center(), &PermissionCenter::statusChanged);
    for (const auto& [authorization, expected] : calendarRows) {
        calendar.set(authorization);
        EXPECT_EQ(center().status(Permission::calendars), expected) << toString(authorization).toStdString();
    }
    for (const auto& [access, expected] : clipboardRows) {
        clipboard.set(access);
        EXPECT_EQ(center().status(Permission::pasteFromOtherApps), expected) << toString(access).toStdString();
    }
    // Four calendar changes and four clipboard changes give 8 signals.
    EXPECT_EQ(changes.count(), 8); // every change above was a real one
    EXPECT_EQ(center().status(Permission::accessibility), PermissionStatus::off);
    // The second call repeats the value and must stay silent, so the count goes from 8 to 9 and
    // not to 10.
    center().setAccessibilityTrusted(true);
    center().setAccessibilityTrusted(true);
    EXPECT_EQ(center().status(Permission::accessibility), PermissionStatus::granted);
    EXPECT_EQ(changes.count(), 9);
    EXPECT_EQ(center().status(Permission::automation), PermissionStatus::perApp);
}

TEST_F(PermissionCenterTest, NeedComesFromTheSettings)
{
    struct Row {
        bool showCalendar, mediaKeys, history, pasteAfterChoosing;
        bool calendars, accessibility, paste;
    };
    // The settings object is shared by the rows, so each row sets all four switches and nothing is
    // left over from the one before. Accessibility has two independent reasons: the media keys, or
    // pasting after a choice while the history is on. The last row shows the second reason with
    // the media keys off.
    const Row rows[] = {
        {false, false, false, false, false, false, false},
        {true, false, false, false, true, false, false},
        {false, true, false, false, false, true, false},
        {false, false, true, false, false, false, true},
        {false, false, false, true, false, false, false}, // pasting needs the history on
        {false, false, true, true, false, true, true},
    };
    QSignalSpy changes(&center(), &PermissionCenter::neededChanged);
    for (const Row& r : rows) {
        settings.setShowCalendar(r.showCalendar);
        settings.setUseNotchForMediaKeys(r.mediaKeys);
        settings.setClipboardHistory(r.history);
        settings.setClipboardPasteAfterChoosing(r.pasteAfterChoosing);
        EXPECT_EQ(center().isNeeded(Permission::calendars), r.calendars);
        EXPECT_EQ(center().isNeeded(Permission::accessibility), r.accessibility);
        EXPECT_EQ(center().isNeeded(Permission::pasteFromOtherApps), r.paste);
        EXPECT_FALSE(center().isNeeded(Permission::automation));
    }
    // A row is applied through four separate setters, so the test asks only that the signal is
    // sent, not how often.
    EXPECT_GT(changes.count(), 0);
}

TEST_F(PermissionCenterTest, FirstAccessibilityRequestWaitsForTheAlertThenOpensSystemSettings)
{
    bool storedBeforeAlert = false;
    // Runs while the prompt is being made, which is the only moment that can show the order: the
    // flag must already be stored when the alert appears. Checking after request() returns would
    // pass with either order.
    asker.onPrompt = [&] {
        storedBeforeAlert = defaults.persistentObject(QStringLiteral("AskedForAccessibility")) == QVariant(true);
    };
    EXPECT_FALSE(center().hasAskedForAccessibility());
    center().request(Permission::accessibility);
    EXPECT_TRUE(storedBeforeAlert);
    EXPECT_TRUE(center().hasAskedForAccessibility());
    EXPECT_EQ(asker.prompts, 1);
    EXPECT_EQ(waiting(), PermissionWait::alert(Permission::accessibility));

    // The fake asker sets the wait for the alert to 1500 ms. At 1499 ms nothing may have happened;
    // the next millisecond reaches the limit and opens the page.
    scheduler.advance(1499ms);
    EXPECT_TRUE(asker.opened.isEmpty());
    scheduler.advance(1ms);
    EXPECT_EQ(asker.opened, QStringList{accessibilityURL});
    EXPECT_EQ(waiting(), PermissionWait::systemSettings(Permission::accessibility));
    // The list is exact, so it also shows that moving from the alert to System Settings is one
    // continuing wait: no "Done waiting" line appears between the two.
    EXPECT_EQ(log.messages(QStringLiteral("permissions")),
        (QStringList{QStringLiteral("Waiting in alert(accessibility)"),
            QStringLiteral("macOS's Accessibility alert didn't come up; opening System Settings"),
            QStringLiteral("Waiting in systemSettings(accessibility)")}));

    // Asked before: no wait for the alert, straight to System Settings.
    center().request(Permission::accessibility);
    // The system prompt is made again, from 1 to 2, although the wait for its alert is skipped.
    // This time a "Done waiting" line is expected, since a new request replaces the wait that was
    // still running.
    EXPECT_EQ(asker.prompts, 2);
    EXPECT_EQ(asker.opened.size(), 2);
    EXPECT_EQ(waiting(), PermissionWait::systemSettings(Permission::accessibility));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_TRUE(log.contains(QStringLiteral("Done waiting"), QStringLiteral("permissions")));
}

TEST_F(PermissionCenterTest, AskedInAnEarlierRunGoesStraightToSystemSettings)
{
    // Must come before the first center() call, so that the flag is already there when the center
    // is built, as it would be after a restart.
    defaults.setBool(QStringLiteral("AskedForAccessibility"), true);
    center().request(Permission::accessibility);
    EXPECT_EQ(asker.prompts, 1);
    EXPECT_EQ(asker.opened, QStringList{accessibilityURL});
    EXPECT_EQ(waiting(), PermissionWait::systemSettings(Permission::accessibility));
}

TEST_F(PermissionCenterTest, AlertThatComesUpAndLeadsToSystemSettings)
{
    center().request(Permission::accessibility);
    // Seeing the alert's application come forward settles that the alert exists. The check due at
    // 1500 ms must then leave System Settings closed, even though alertOnScreen is still false.
    apps.activate(kAccessibilityAlertAppID);
    EXPECT_TRUE(log.contains(QStringLiteral("macOS's Accessibility alert came up")));
    scheduler.advance(2s);
    EXPECT_TRUE(asker.opened.isEmpty());
    EXPECT_EQ(waiting(), PermissionWait::alert(Permission::accessibility));

    apps.activate(kSystemSettingsAppID);
    EXPECT_EQ(waiting(), PermissionWait::systemSettings(Permission::accessibility));
    EXPECT_TRUE(log.contains(QStringLiteral("The alert opened System Settings")));
    EXPECT_EQ(frontmostChanges, 2);

    // Quitting System Settings during its wait counts as the user coming back: the wait ends, the
    // return callback runs once, and the calendar and clipboard are each refreshed to pick up what
    // was changed there.
    apps.terminate(kSystemSettingsAppID);
    EXPECT_EQ(waiting(), std::nullopt);
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(calendar.refreshes, 1);
    EXPECT_EQ(clipboard.calls, QStringList{QStringLiteral("refresh")});
    EXPECT_TRUE(log.contains(QStringLiteral("System Settings quit; back to Tavik")));

    // With the wait over, the same events must have no effect. The counts stay at 1 return and 2
    // frontmost changes because no observer is left to hear them.
    apps.terminate(kSystemSettingsAppID);
    apps.activate(kEditor);
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(frontmostChanges, 2);
    EXPECT_EQ(apps.center.observerCount(), 0u);
}

TEST_F(PermissionCenterTest, AlertOnScreenAtTheCheckKeepsTheWait)
{
    // Here no activation is ever posted, so the check itself has to ask whether the alert is on
    // screen. A yes keeps the alert wait and opens nothing.
    asker.alertOnScreen = true;
    center().request(Permission::accessibility);
    scheduler.advance(2s);
    EXPECT_TRUE(asker.opened.isEmpty());
    EXPECT_EQ(waiting(), PermissionWait::alert(Permission::accessibility));
}

TEST_F(PermissionCenterTest, DismissedAlertEndsTheWaitWhenAnotherAppComesForward)
{
    center().request(Permission::accessibility);
    // Before the alert was seen, another application in front changes nothing.
    apps.activate(kEditor);
    EXPECT_EQ(waiting(), PermissionWait::alert(Permission::accessibility));
    // Once the alert has been seen, a different application in front means that it was dismissed.
    // The wait ends without a return, because nothing was granted. The frontmost callback still
    // ran for all three activations, including the one before the alert.
    apps.activate(kAccessibilityAlertAppID);
    apps.activate(std::nullopt); // an application without an id is any other application
    EXPECT_EQ(waiting(), std::nullopt);
    EXPECT_EQ(returns, 0);
    EXPECT_EQ(frontmostChanges, 3);
    scheduler.advance(2s);
    EXPECT_TRUE(asker.opened.isEmpty());
}

TEST_F(PermissionCenterTest, TrustTurnedOnWhileWaitingReturnsOnce)
{
    center().request(Permission::accessibility);
    // Trust is still off, so this refresh finds nothing new and must not end the wait.
    center().refreshAccessibility();
    EXPECT_EQ(waiting(), PermissionWait::alert(Permission::accessibility));
    trusted = true;
    center().refreshAccessibility();
    EXPECT_TRUE(center().isAccessibilityTrusted());
    EXPECT_EQ(waiting(), std::nullopt);
    EXPECT_EQ(returns, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Accessibility turned on; back to Tavik")));
    // Neither a repeated refresh nor the alert check, whose time passes during these two seconds,
    // may report a second return or open a page.
    center().refreshAccessibility();
    scheduler.advance(2s);
    EXPECT_EQ(returns, 1);
    EXPECT_TRUE(asker.opened.isEmpty());
}

TEST_F(PermissionCenterTest, TrustFoundByTheAlertCheckOpensNothing)
{
    center().request(Permission::accessibility);
    // No refresh is called here. The check at 1500 ms has to look at the trust again before it
    // opens System Settings, and finding it on ends the wait as a return.
    trusted = true;
    scheduler.advance(1500ms);
    EXPECT_TRUE(asker.opened.isEmpty());
    EXPECT_EQ(waiting(), std::nullopt);
    EXPECT_EQ(returns, 1);
}

TEST_F(PermissionCenterTest, TrustOfAnotherWaitChangesOnlyTheStatus)
{
    // Automation waits in System Settings from the start. Accessibility trust turning on meanwhile
    // updates that status but doesn't finish a wait for another permission.
    center().request(Permission::automation);
    trusted = true;
    center().refreshAccessibility();
    EXPECT_TRUE(center().isAccessibilityTrusted());
    EXPECT_EQ(waiting(), PermissionWait::systemSettings(Permission::automation));
    EXPECT_EQ(returns, 0);
}

TEST_F(PermissionCenterTest, SystemSettingsQuittingMattersOnlyWhenWaitedFor)
{
    apps.terminate(kSystemSettingsAppID);
    apps.activate(kSystemSettingsAppID);
    EXPECT_EQ(frontmostChanges, 0);

    // During the alert wait, System Settings quitting is unrelated and leaves the wait in place.
    // After stopWaiting() it is ignored too, so neither a return nor a calendar refresh follows.
    center().request(Permission::accessibility);
    apps.terminate(kSystemSettingsAppID);
    EXPECT_EQ(waiting(), PermissionWait::alert(Permission::accessibility));

    center().stopWaiting();
    apps.terminate(kSystemSettingsAppID);
    EXPECT_EQ(returns, 0);
    EXPECT_EQ(calendar.refreshes, 0);
}

TEST_F(PermissionCenterTest, AnsweredPermissionsSendTheUserToTheirPage)
{
    // Set before the center is built, so accessibility counts as already answered and its row
    // needs no prompt.
    trusted = true;
    struct Row {
        Permission permission;
        CalendarAuthorization calendar = CalendarAuthorization::granted;
        ClipboardAccess clipboard = ClipboardAccess::allowed;
    };
    // The {} in the paste rows gives the calendar the enumeration's zero value, not the member
    // default of granted. That is harmless because those rows never ask about the calendar.
    const Row rows[] = {
        {Permission::calendars, CalendarAuthorization::granted},
        {Permission::calendars, CalendarAuthorization::denied},
        {Permission::calendars, CalendarAuthorization::restricted},
        {Permission::accessibility},
        {Permission::pasteFromOtherApps, {}, ClipboardAccess::allowed},
        {Permission::pasteFromOtherApps, {}, ClipboardAccess::asks},
        {Permission::pasteFromOtherApps, {}, ClipboardAccess::denied},
        {Permission::automation},
    };
    for (const Row& r : rows) {
        calendar.set(r.calendar);
        clipboard.set(r.clipboard);
        // Cleared for each row so that the comparison sees only the page opened by this request.
        // The waits themselves are not stopped between rows: each request replaces the last one,
        // and the observer count must stay at 2 instead of growing by 2 a row.
        asker.opened.clear();
        center().request(r.permission);
        EXPECT_EQ(asker.opened, QStringList{settingsURL(r.permission)}) << toString(r.permission).toStdString();
        EXPECT_EQ(waiting(), PermissionWait::systemSettings(r.permission));
        EXPECT_EQ(apps.center.observerCount(), 2u);
    }
    EXPECT_EQ(asker.prompts, 0);
    EXPECT_EQ(calendar.requests, 0);
    EXPECT_TRUE(clipboard.calls.isEmpty());
}

TEST_F(PermissionCenterTest, PasteNeverAskedReadsTheClipboardOnceAndOpensItsPage)
{
    clipboard.set(ClipboardAccess::notAsked);
    center().request(Permission::pasteFromOtherApps);
    // The order is the point: read the clipboard, then refresh the access state, then open the
    // page. The page is opened by the clipboard module and not through the asker, so no wait is
    // started and asker.opened stays empty.
    EXPECT_EQ(clipboard.calls, (QStringList{QStringLiteral("read"), QStringLiteral("refresh"), QStringLiteral("open")}));
    EXPECT_EQ(waiting(), std::nullopt);
    EXPECT_TRUE(asker.opened.isEmpty());
}

TEST_F(PermissionCenterTest, CalendarsNeverAskedUseTheModulesOwnRequest)
{
    // Only an undetermined calendar goes to requestAccess(); the answered states open the settings
    // page instead.
    calendar.set(CalendarAuthorization::notDetermined);
    center().request(Permission::calendars);
    EXPECT_EQ(calendar.requests, 1);
    EXPECT_TRUE(asker.opened.isEmpty());
    EXPECT_EQ(waiting(), std::nullopt);
}

TEST_F(PermissionCenterTest, AStaleAlertCheckNeverActsOnANewerWait)
{
    center().request(Permission::accessibility);
    // Replaces the accessibility wait before its check is due. Two seconds later only the
    // automation page may have been opened, once, and the automation wait must be untouched.
    center().request(Permission::automation);
    scheduler.advance(2s);
    EXPECT_EQ(asker.opened, QStringList{settingsURL(Permission::automation)});
    EXPECT_EQ(waiting(), PermissionWait::systemSettings(Permission::automation));

    center().request(Permission::accessibility); // asked before now: no alert check
    center().stopWaiting();
    EXPECT_EQ(waiting(), std::nullopt);
    EXPECT_EQ(apps.center.observerCount(), 0u);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(PermissionCenterTest, ObserversExistOnlyWhileWaiting)
{
    QSignalSpy waits(&center(), &PermissionCenter::waitingChanged);
    EXPECT_EQ(apps.center.observerCount(), 0u);
    center().request(Permission::accessibility);
    EXPECT_EQ(apps.center.observerCount(), 2u);
    // Passes the 1500 ms limit, so the wait changes kind while the observers are kept.
    scheduler.advance(2s); // alert -> System Settings keeps the same two
    EXPECT_EQ(apps.center.observerCount(), 2u);
    center().stopWaiting();
    center().stopWaiting();
    EXPECT_EQ(apps.center.observerCount(), 0u);
    // Three changes: to the alert, to System Settings and to no wait. The second stopWaiting()
    // finds nothing to stop, so it adds neither a signal nor a log line.
    EXPECT_EQ(waits.count(), 3);
    EXPECT_EQ(log.count(QStringLiteral("Done waiting")), 1);
}

TEST_F(PermissionCenterTest, AGoneCentreLeavesNothingBehind)
{
    center().request(Permission::accessibility);
    // Destroys the center in the middle of a wait while the scheduler and the applications live
    // on. Time passing and an activation afterwards must not reach the destroyed object.
    center_.reset();
    scheduler.advance(2s);
    apps.activate(kAccessibilityAlertAppID);
    EXPECT_TRUE(asker.opened.isEmpty());
    EXPECT_EQ(apps.center.observerCount(), 0u);
}

TEST_F(PermissionCenterTest, SystemSettingsFrontmost)
{
    EXPECT_FALSE(center().isSystemSettingsFrontmost());
    // An application without an id must not be taken for System Settings. The answer follows the
    // frontmost application alone and needs no wait.
    apps.frontmost = RunningApplication{std::nullopt, 5};
    EXPECT_FALSE(center().isSystemSettingsFrontmost());
    apps.frontmost = RunningApplication{kSystemSettingsAppID, 6};
    EXPECT_TRUE(center().isSystemSettingsFrontmost());
}
