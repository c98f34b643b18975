#pragma once

#include "AccessibilityTrust.h"
#include "ApplicationActivitySource.h"
#include "CalendarAccess.h"
#include "ClipboardAccess.h"
#include "Permission.h"
#include "PermissionAsker.h"

#include "app/core/NotificationObservers.h"
#include "app/core/Scheduler.h"

#include <QObject>

#include <functional>
#include <optional>

namespace tavik {

class AppSettings;
class UserDefaults;

// The status of the four permissions, whether a turned-on feature needs each, and the ways to
// ask for them. While it has sent the user to an alert or to System Settings it watches which
// application comes to the front or quits, and calls its owner back when the user returns.
// Main thread only; lives for the whole run.
class PermissionCenter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isAccessibilityTrusted READ isAccessibilityTrusted WRITE setAccessibilityTrusted NOTIFY isAccessibilityTrustedChanged)
    Q_PROPERTY(bool hasAskedForAccessibility READ hasAskedForAccessibility NOTIFY hasAskedForAccessibilityChanged)
    Q_PROPERTY(bool isWaiting READ isWaiting NOTIFY waitingChanged)

public:
    // Reads the trust once and "AskedForAccessibility" from the defaults.
    PermissionCenter(AppSettings& settings, AbstractCalendarAccess& calendar, AbstractClipboardAccess& clipboard,
        UserDefaults& defaults, PermissionAsker asker, ApplicationActivitySource& applications, Scheduler& scheduler,
        std::function<bool()> isTrusted = systemAccessibilityTrust(), QObject* parent = nullptr);
    ~PermissionCenter() override;

    bool isAccessibilityTrusted() const { return trusted_; }
    void setAccessibilityTrusted(bool trusted);
    bool hasAskedForAccessibility() const { return hasAsked_; }
    std::optional<PermissionWait> waiting() const { return waiting_; }
    bool isWaiting() const { return waiting_.has_value(); }

    PermissionStatus status(Permission permission) const;
    bool isNeeded(Permission permission) const;
    void request(Permission permission);
    // Ends any wait; owners call it when their permission screen closes.
    void stopWaiting();
    // Re-reads the trust; owners call it while their Accessibility screen is shown.
    void refreshAccessibility();
    bool isSystemSettingsFrontmost() const;

    // Run when the user comes back (System Settings quit, or Accessibility turned on while the
    // centre waited for it).
    void setOnReturn(std::function<void()> callback) { onReturn_ = std::move(callback); }
    // Run after each handled change of the frontmost application while waiting.
    void setOnFrontmostChange(std::function<void()> callback) { onFrontmostChange_ = std::move(callback); }

    static constexpr char kAskedForAccessibilityKey[] = "AskedForAccessibility";

Q_SIGNALS:
    void isAccessibilityTrustedChanged();
    void hasAskedForAccessibilityChanged();
    void waitingChanged();
    // Something status() reads has changed.
    void statusChanged();
    // Something isNeeded() reads has changed.
    void neededChanged();

private:
    void setHasAskedForAccessibility(bool asked);
    void setWaiting(std::optional<PermissionWait> wait);
    void startWaiting(PermissionWait wait);
    void runAlertCheck();
    void applicationActivated(const std::optional<QString>& appID);
    void applicationTerminated(const std::optional<QString>& appID);
    void callOnReturn();

    AppSettings& settings_;
    AbstractCalendarAccess& calendar_;
    AbstractClipboardAccess& clipboard_;
    UserDefaults& defaults_;
    PermissionAsker asker_;
    ApplicationActivitySource& applications_;
    Scheduler& scheduler_;
    std::function<bool()> isTrusted_;

    bool trusted_ = false;
    bool hasAsked_ = false;
    std::optional<PermissionWait> waiting_;
    std::function<void()> onReturn_;
    std::function<void()> onFrontmostChange_;
    NotificationObservers observers_;
    ScopedTask alertCheck_;
    bool alertCameUp_ = false;
};

} // namespace tavik
