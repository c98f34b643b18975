#pragma once

#include "AppServices.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include "activity/ActivityModule.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavik {

class AbsentAudioOutputs;
class AbsentNowPlayingService;
class AbsentVolumeMonitor;
class AbstractAudioOutputs;
class AbstractNowPlayingService;
class AbstractVolumeMonitor;
class ActivityCenter;
class ActivityModule;
class Announcer;
class AbstractCalendarAccess;
class AbstractClipboardAccess;
class AppSettings;
class ApplicationActivitySource;
class PermissionCenter;
class ExecutableWatcher;
class Scheduler;
class StatusItemController;
class UserDefaults;
struct ActivityPreview;

// Modules run after the app's own; only the end-to-end tests' build of the app has any.
using ExtraModules = std::function<std::vector<std::unique_ptr<ActivityModule>>()>;

// What the delegate asks of the notch manager.
class NotchHost {
public:
    virtual ~NotchHost() = default;
    virtual bool isAnyNotchOpen() const = 0;
    // The notch whose screen holds the pointer, else the first visible one, toggles with the
    // keyboard; nothing without a visible notch.
    virtual void toggleNotchUnderPointer() = 0;
};

// The spine of the app: owns every long-lived service and module, runs the start-up sequence,
// answers reopen requests, offers the busy test, and shuts the modules down on quit.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    // What the platform gives the delegate; tests replace parts of it.
    struct Environment {
        QStringList processEnvironment;
        std::function<bool()> mouseButtonsHeld = [] { return false; };
        // The move-to-Applications offer; true when it relaunched the app, which then quits.
        std::function<bool(UserDefaults&)> moveToApplications = [](UserDefaults&) { return false; };
        // Builds the notch manager over the settings and the center (start-up step 6).
        std::function<std::unique_ptr<NotchHost>(AppSettings&, ActivityCenter&, std::function<void()> openSettings)> makeNotchHost;
        // Draws the tray's symbol.
        std::function<QImage(int, const QColor&)> statusSymbol;
        std::optional<QString> executablePath;
        // The module list in its fixed order; tests give their own modules.
        std::function<QList<ActivityModule*>(AppDelegate&)> buildModules;
        // Modules added after the fixed list, owned by the delegate.
        ExtraModules extraModules;
        std::function<void()> quit;
    };

    static constexpr int kExternalActivityClients = 32;
    static constexpr double kExternalActivityTTL = 1800;
    static constexpr int kHookSocketClients = 64;

    AppDelegate(UserDefaults& defaults, Scheduler& scheduler, Environment environment, QObject* parent = nullptr);
    ~AppDelegate() override;

    void startUp();
    void shutDown();
    // A second launch while this one runs.
    void reopen();
    bool isUserBusy();
    // Before start-up has installed the termination handler, SIGTERM keeps its default effect.
    bool handlesTermination() const { return handlesTermination_; }

    AppSettings& settings() const { return *settings_; }
    ActivityCenter& activities();
    const QList<ActivityModule*>& modules();
    NotchHost* notchHost() const { return notchHost_.get(); }
    StatusItemController* statusItem() const { return statusItem_.get(); }
    KeepAwakeControl& keepAwake();
    AppUpdaterControl& updater();
    SettingsWindow& settingsWindow();
    OnboardingControl& onboarding();
    ClaudeSessionsState& claudeSessions();
    PermissionCenter& permissions();

    void openSettings(std::optional<SettingsPane> pane);
    void toggleNotchUnderPointer();
    void restartOnboarding();

    // Replaces a later subsystem's absent stand-in; before its first use only.
    void setKeepAwake(std::unique_ptr<KeepAwakeControl> k) { keepAwake_ = std::move(k); }
    void setUpdater(std::unique_ptr<AppUpdaterControl> u) { updater_ = std::move(u); }
    void setSettingsWindow(std::unique_ptr<SettingsWindow> w) { settingsWindow_ = std::move(w); }
    void setOnboarding(std::unique_ptr<OnboardingControl> o) { onboarding_ = std::move(o); }

private:
    void applyLaunchSwitches();
    QList<ActivityPreview> collectPreviews();

    UserDefaults& defaults_;
    Scheduler& scheduler_;
    Environment env_;

    // Built in the initialiser.
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<NowPlayingChain> nowPlayingSource_;
    std::unique_ptr<AbstractVolumeMonitor> volume_;
    std::unique_ptr<AbstractAudioOutputs> audioOutputs_;
    std::unique_ptr<AudioOutputSource> audioOutputSource_;
    std::unique_ptr<ExecutableWatcher> executableWatcher_;

    // Built on first use.
    std::unique_ptr<AbstractNowPlayingService> nowPlaying_;
    std::unique_ptr<Announcer> announcer_;
    std::unique_ptr<ActivityCenter> activities_;
    std::optional<QList<ActivityModule*>> modules_;
    std::vector<std::unique_ptr<ActivityModule>> ownedModules_;
    std::unique_ptr<KeepAwakeControl> keepAwake_;
    std::unique_ptr<AppUpdaterControl> updater_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
    std::unique_ptr<OnboardingControl> onboarding_;
    std::unique_ptr<ClaudeSessionsState> claudeSessions_;
    std::unique_ptr<AbstractCalendarAccess> calendarAccess_;
    std::unique_ptr<AbstractClipboardAccess> clipboardAccess_;
    std::unique_ptr<ApplicationActivitySource> applications_;
    std::unique_ptr<PermissionCenter> permissions_;

    // Set by start-up.
    std::unique_ptr<NotchHost> notchHost_;
    std::unique_ptr<StatusItemController> statusItem_;
    bool handlesTermination_ = false;
};

} // namespace tavik
