/*
 * Reports the state of each permission and leads the user through granting it. request() ends any
 * earlier wait, then either asks through the calendar or clipboard object or starts a wait and
 * opens a settings page. During a wait, notifications about other applications move it from alert
 * to System Settings, end it silently, or end it with a refresh and a call to the owner. These
 * paths share waiting_: observers are registered when it goes from empty to set, and stopWaiting()
 * removes them.
 */
#include "PermissionCenter.h"

#include "app/core/AppSettings.h"
#include "app/core/Log.h"
#include "app/core/UserDefaults.h"

#include <QPointer>

namespace tavik {

namespace {
const Logger& log()
{
    static const Logger logger = makeLogger("permissions");
    return logger;
}
} // namespace

PermissionCenter::PermissionCenter(AppSettings& settings, AbstractCalendarAccess& calendar, AbstractClipboardAccess& clipboard,
    UserDefaults& defaults, PermissionAsker asker, ApplicationActivitySource& applications, Scheduler& scheduler,
    std::function<bool()> isTrusted, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , calendar_(calendar)
    , clipboard_(clipboard)
    , defaults_(defaults)
    , asker_(std::move(asker))
    , applications_(applications)
    , scheduler_(scheduler)
    , isTrusted_(std::move(isTrusted))
{
    // An empty function counts as not trusted. Both fields are set directly, so construction emits
    // no change signals.
    trusted_ = isTrusted_ ? isTrusted_() : false;
    hasAsked_ = defaults_.boolForKey(QString::fromLatin1(kAskedForAccessibilityKey));

    connect(&calendar_, &AbstractCalendarAccess::authorizationChanged, this, &PermissionCenter::statusChanged);
    connect(&clipboard_, &AbstractClipboardAccess::accessChanged, this, &PermissionCenter::statusChanged);
    connect(this, &PermissionCenter::isAccessibilityTrustedChanged, this, &PermissionCenter::statusChanged);
    // These are the settings isNeeded() reads; one added there needs its signal here too, or
    // neededChanged would not tell of it.
    for (auto signal : {&AppSettings::showCalendarChanged, &AppSettings::useNotchForMediaKeysChanged,
             &AppSettings::clipboardHistoryChanged, &AppSettings::clipboardPasteAfterChoosingChanged})
        connect(&settings_, signal, this, &PermissionCenter::neededChanged);
}

PermissionCenter::~PermissionCenter()
{
    observers_.removeAll();
}

void PermissionCenter::setAccessibilityTrusted(bool trusted)
{
    // The signal below also raises statusChanged through the constructor's connection, so an
    // unchanged value stops here.
    if (trusted_ == trusted)
        return;
    trusted_ = trusted;
    Q_EMIT isAccessibilityTrustedChanged();
}

void PermissionCenter::setHasAskedForAccessibility(bool asked)
{
    // Every assignment is stored, also one that keeps the value.
    defaults_.setBool(QString::fromLatin1(kAskedForAccessibilityKey), asked);
    if (hasAsked_ == asked)
        return;
    hasAsked_ = asked;
    Q_EMIT hasAskedForAccessibilityChanged();
}

void PermissionCenter::setWaiting(std::optional<PermissionWait> wait)
{
    if (waiting_ == wait)
        return;
    waiting_ = wait;
    Q_EMIT waitingChanged();
}

PermissionStatus PermissionCenter::status(Permission permission) const
{
    switch (permission) {
    case Permission::calendars:
        switch (calendar_.authorization()) {
        case CalendarAuthorization::notDetermined:
            return PermissionStatus::notAsked;
        case CalendarAuthorization::granted:
            return PermissionStatus::granted;
        case CalendarAuthorization::denied:
            return PermissionStatus::off;
        case CalendarAuthorization::restricted:
            return PermissionStatus::restricted;
        }
        break;
    case Permission::accessibility:
        return trusted_ ? PermissionStatus::granted : PermissionStatus::off;
    case Permission::pasteFromOtherApps:
        switch (clipboard_.access()) {
        case ClipboardAccess::allowed:
            return PermissionStatus::granted;
        case ClipboardAccess::notAsked:
            return PermissionStatus::notAsked;
        case ClipboardAccess::asks:
            return PermissionStatus::asksEachTime;
        case ClipboardAccess::denied:
            return PermissionStatus::off;
        }
        break;
    case Permission::automation:
        return PermissionStatus::perApp;
    }
    return PermissionStatus::off;
}

bool PermissionCenter::isNeeded(Permission permission) const
{
    switch (permission) {
    case Permission::calendars:
        return settings_.showCalendar();
    case Permission::accessibility:
        // Pasting after a choice counts only while the history is on: with media keys and history
        // both off, the answer is false whatever the paste setting says.
        return settings_.useNotchForMediaKeys() || (settings_.clipboardHistory() && settings_.clipboardPasteAfterChoosing());
    case Permission::pasteFromOtherApps:
        return settings_.clipboardHistory();
    case Permission::automation:
        return false;
    }
    return false;
}

void PermissionCenter::request(Permission permission)
{
    // Ending the old wait first also clears alertCameUp_ and the pending check, so the new request
    // starts with neither.
    stopWaiting();
    const PermissionStatus current = status(permission);
    switch (permission) {
    case Permission::accessibility:
        if (current == PermissionStatus::off) {
            if (!hasAsked_) {
                // Stored before the prompt, so a later request made while the trust is still off
                // takes the route below and opens the settings page at once.
                setHasAskedForAccessibility(true);
                // The wait starts before the prompt so that the observers are in place if the
                // alert comes up immediately.
                startWaiting(PermissionWait::alert(Permission::accessibility));
                asker_.promptForAccessibility();
                // The guarded pointer lets a check that outlives the centre do nothing.
                alertCheck_ = scheduler_.after(asker_.alertWait, [self = QPointer(this)] {
                    if (self)
                        self->runAlertCheck();
                });
                return;
            }
            asker_.promptForAccessibility();
            startWaiting(PermissionWait::systemSettings(Permission::accessibility));
            asker_.open(settingsURL(Permission::accessibility));
            return;
        }
        break;
    case Permission::pasteFromOtherApps:
        if (current == PermissionStatus::notAsked) {
            if (clipboard_.access() == ClipboardAccess::notAsked) {
                // The read itself is what makes the system ask; its text is not wanted.
                (void)clipboard_.pasteboardText();
                clipboard_.refreshAccess();
            }
            clipboard_.openSettings();
            return;
        }
        break;
    case Permission::calendars:
        if (current == PermissionStatus::notAsked) {
            // Like the clipboard route above, this starts no wait and so leads to no onReturn_
            // call; a changed authorization reaches listeners through statusChanged.
            calendar_.requestAccess();
            return;
        }
        break;
    case Permission::automation:
        break;
    }
    // Reached when there is nothing to ask for directly, including when the permission is already
    // granted: the user can still change it on its page. Automation always comes here.
    startWaiting(PermissionWait::systemSettings(permission));
    asker_.open(settingsURL(permission));
}

void PermissionCenter::startWaiting(PermissionWait wait)
{
    // A wait that only changes kind, from alert to systemSettings, keeps its observers;
    // registering them again would handle each notification twice.
    if (!waiting_) {
        NotificationCenter& center = applications_.notificationCenter();
        observers_.observeApplications(kWorkspaceDidActivateApplicationNotification,
            [self = QPointer(this)](std::optional<QString> id) {
                if (self)
                    self->applicationActivated(id);
            },
            center);
        observers_.observeApplications(kWorkspaceDidTerminateApplicationNotification,
            [self = QPointer(this)](std::optional<QString> id) {
                if (self)
                    self->applicationTerminated(id);
            },
            center);
    }
    setWaiting(wait);
    log().info("Waiting in %{public}s", wait.description());
}

void PermissionCenter::stopWaiting()
{
    // Cleared even when no wait is on, so nothing from an earlier request is left over.
    alertCheck_ = TaskHandle();
    alertCameUp_ = false;
    observers_.removeAll();
    if (waiting_) {
        log().info("Done waiting");
        setWaiting(std::nullopt);
    }
}

void PermissionCenter::runAlertCheck()
{
    alertCheck_ = TaskHandle();
    // During the delay the wait may have moved on to System Settings, which must not be opened a
    // second time.
    if (waiting_ != PermissionWait::alert(Permission::accessibility))
        return;
    // Once the alert has been seen, applicationActivated() decides how the wait goes on.
    if (alertCameUp_ || (asker_.isAlertOnScreen && asker_.isAlertOnScreen()))
        return;
    // The trust may have been granted during the delay. The refresh then ends the wait and calls
    // the owner itself, so no page is opened.
    refreshAccessibility();
    if (!waiting_)
        return;
    log().info("macOS's Accessibility alert didn't come up; opening System Settings");
    startWaiting(PermissionWait::systemSettings(Permission::accessibility));
    asker_.open(settingsURL(Permission::accessibility));
}

void PermissionCenter::applicationActivated(const std::optional<QString>& appID)
{
    if (!waiting_)
        return;
    if (appID == kAccessibilityAlertAppID) {
        log().info("macOS's Accessibility alert came up");
        alertCameUp_ = true;
    } else if (appID == kSystemSettingsAppID) {
        alertCameUp_ = true;
        if (waiting_->kind == PermissionWait::Kind::alert) {
            // Only the kind changes and the permission is kept, so that quitting System Settings
            // now counts as the user's return.
            setWaiting(PermissionWait::systemSettings(waiting_->permission));
            log().info("The alert opened System Settings");
        }
    } else if (waiting_->kind == PermissionWait::Kind::alert && alertCameUp_) {
        // Another application in front after the alert was seen means the user left the alert
        // without going to System Settings. The wait ends without onReturn_. Until the alert is
        // seen, such a switch changes nothing.
        stopWaiting();
    }
    // Runs also when the wait has just ended above. It is a copy for the same reason as in
    // callOnReturn().
    if (auto callback = onFrontmostChange_)
        callback();
}

void PermissionCenter::applicationTerminated(const std::optional<QString>& appID)
{
    // A quit while the wait is still for the alert is ignored.
    if (appID != kSystemSettingsAppID || !waiting_ || waiting_->kind != PermissionWait::Kind::systemSettings)
        return;
    log().info("System Settings quit; back to Tavik");
    // The wait ends before the trust is read; otherwise refreshAccessibility() could call the
    // owner as well, and the callback would run twice. The refreshes come before callOnReturn() so
    // that the owner is called after the statuses have been re-read.
    stopWaiting();
    refreshAccessibility();
    calendar_.refresh();
    clipboard_.refreshAccess();
    callOnReturn();
}

void PermissionCenter::refreshAccessibility()
{
    const bool trusted = isTrusted_ ? isTrusted_() : false;
    if (trusted == trusted_)
        return;
    // Listeners run here, before the wait is looked at: if one of them stops the wait, the owner
    // is not called back.
    setAccessibilityTrusted(trusted);
    // Losing the trust, or gaining it during a wait for another permission, updates the status and
    // leaves the wait alone.
    if (trusted && waiting_ && waiting_->permission == Permission::accessibility) {
        log().info("Accessibility turned on; back to Tavik");
        stopWaiting();
        callOnReturn();
    }
}

bool PermissionCenter::isSystemSettingsFrontmost() const
{
    const auto front = applications_.frontmostApplication();
    return front && front->bundleIdentifier == kSystemSettingsAppID;
}

void PermissionCenter::callOnReturn()
{
    // A copy: the owner may replace the callback from inside it.
    if (auto callback = onReturn_)
        callback();
}

} // namespace tavik
