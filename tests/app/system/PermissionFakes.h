#pragma once

#include "app/system/ApplicationActivitySource.h"
#include "app/system/CalendarAccess.h"
#include "app/system/ClipboardAccess.h"
#include "app/system/PermissionAsker.h"

#include <QStringList>

namespace tavik::test {

class FakeCalendarAccess final : public AbstractCalendarAccess {
public:
    CalendarAuthorization authorization() const override { return authorization_; }
    // Signals only a real change, and stores the value first so that a slot reading
    // authorization() sees the new one. requestAccess() never changes the state; a test plays the
    // answer by calling this.
    void set(CalendarAuthorization a)
    {
        if (a == authorization_)
            return;
        authorization_ = a;
        Q_EMIT authorizationChanged();
    }
    void requestAccess() override { ++requests; }
    void refresh() override { ++refreshes; }

    int requests = 0;
    int refreshes = 0;

private:
    CalendarAuthorization authorization_ = CalendarAuthorization::granted;
};

// Records, in order, "read", "refresh" and "open".
class FakeClipboardAccess final : public AbstractClipboardAccess {
public:
    ClipboardAccess access() const override { return access_; }
    void set(ClipboardAccess a)
    {
        if (a == access_)
            return;
        access_ = a;
        Q_EMIT accessChanged();
    }
    std::optional<QString> pasteboardText() override
    {
        // Reading is recorded but leaves access_ alone, so a read doesn't count as the user's
        // answer.
        calls << QStringLiteral("read");
        return QStringLiteral("copied");
    }
    void refreshAccess() override { calls << QStringLiteral("refresh"); }
    void openSettings() override { calls << QStringLiteral("open"); }

    QStringList calls;

private:
    ClipboardAccess access_ = ClipboardAccess::allowed;
};

class FakeApplicationActivity final : public ApplicationActivitySource {
public:
    NotificationCenter& notificationCenter() override { return center; }
    std::optional<RunningApplication> frontmostApplication() const override { return frontmost; }

    // Updates frontmost before posting, so an observer that asks for the frontmost application
    // gets the one in the notification. Each activation has a new pid, starting at 101.
    void activate(std::optional<QString> id)
    {
        frontmost = RunningApplication{id, ++lastPid};
        center.post(kWorkspaceDidActivateApplicationNotification, nullptr, {{kWorkspaceApplicationKey, QVariant::fromValue(*frontmost)}});
    }
    // Leaves frontmost as it is and sends pid 1 whatever was activated, so a receiver can match
    // only on the id.
    void terminate(std::optional<QString> id)
    {
        center.post(kWorkspaceDidTerminateApplicationNotification, nullptr,
            {{kWorkspaceApplicationKey, QVariant::fromValue(RunningApplication{id, 1})}});
    }

    NotificationCenter center;
    std::optional<RunningApplication> frontmost;
    qint64 lastPid = 100;
};

struct FakeAsker {
    int prompts = 0;
    bool alertOnScreen = false;
    QStringList opened;
    // Run inside the prompt, to look at the state the alert is shown in.
    std::function<void()> onPrompt;

    // The callbacks capture this, so the fake must stay in place and outlive the returned asker.
    // Changes to alertOnScreen or onPrompt made later still take effect.
    PermissionAsker asker()
    {
        return PermissionAsker{
            [this] {
                ++prompts;
                if (onPrompt)
                    onPrompt();
            },
            [this] { return alertOnScreen; },
            [this](const QString& url) { opened << url; },
            std::chrono::milliseconds(1500),
        };
    }
};

} // namespace tavik::test
