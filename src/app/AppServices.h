#pragma once

#include "activity/NotchHeaderButton.h"
#include "app/core/EnumStrings.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tavik {

class UserDefaults;

// What the app shell calls of subsystems that land later, each as small as the calls it makes.
// Until a subsystem lands, the app wires the absent implementation below it.

// The now-playing provider chain.
class NowPlayingChain {
public:
    virtual ~NowPlayingChain() = default;
    // Read Music and Spotify directly instead of the system's now-playing data.
    virtual void setForceFallback(bool force) = 0;
    // While onboarding is open the chain puts off switching to its fallback.
    virtual void setHoldsFallback(bool hold) = 0;
};

// The system source behind the audio-output model.
class AudioOutputSource {
public:
    virtual ~AudioOutputSource() = default;
    virtual void setOnChange(std::function<void()> onChange) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// Keep-awake, as the status menu and the busy test see it.
class KeepAwakeControl : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual bool isOn() const = 0;
    // The menu entries in display order, the current choice ticked; for the status menu when
    // forStatusMenu is set.
    virtual QList<NotchMenuItem> menu(bool forStatusMenu) = 0;

Q_SIGNALS:
    void isOnChanged();
};

// The self-updater.
class AppUpdaterControl : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual void start() = 0;
    // The display version of an update found and left to the app to announce.
    virtual std::optional<QString> available() const = 0;
    // The user-initiated check.
    virtual void checkForUpdates() = 0;
    // Checks without showing anything unless an update is found.
    virtual void checkForUpdatesInBackground() = 0;

Q_SIGNALS:
    void availableChanged();
};

enum class SettingsPane {
    General, Notch, Permissions, NowPlaying, Indicators, ClaudeCode, Shelf, Clipboard, Calendar, Timer, KeepAwake, About, Developer
};

template <> struct EnumStrings<SettingsPane> {
    static constexpr std::array table{
        std::pair{SettingsPane::General, "general"},
        std::pair{SettingsPane::Notch, "notch"},
        std::pair{SettingsPane::Permissions, "permissions"},
        std::pair{SettingsPane::NowPlaying, "nowPlaying"},
        std::pair{SettingsPane::Indicators, "indicators"},
        std::pair{SettingsPane::ClaudeCode, "claudeCode"},
        std::pair{SettingsPane::Shelf, "shelf"},
        std::pair{SettingsPane::Clipboard, "clipboard"},
        std::pair{SettingsPane::Calendar, "calendar"},
        std::pair{SettingsPane::Timer, "timer"},
        std::pair{SettingsPane::KeepAwake, "keepAwake"},
        std::pair{SettingsPane::About, "about"},
        std::pair{SettingsPane::Developer, "developer"},
    };
};

class SettingsWindow {
public:
    virtual ~SettingsWindow() = default;
    // Opens the window, or brings it forward, on that pane; with none it keeps its pane.
    virtual void show(std::optional<SettingsPane> pane) = 0;
};

enum class OnboardingFeature { NowPlaying, Indicators, MediaKeys, ClaudeCode, Shelf, Clipboard, Calendar, Timer };

template <> struct EnumStrings<OnboardingFeature> {
    static constexpr std::array table{
        std::pair{OnboardingFeature::NowPlaying, "nowPlaying"},
        std::pair{OnboardingFeature::Indicators, "indicators"},
        std::pair{OnboardingFeature::MediaKeys, "mediaKeys"},
        std::pair{OnboardingFeature::ClaudeCode, "claudeCode"},
        std::pair{OnboardingFeature::Shelf, "shelf"},
        std::pair{OnboardingFeature::Clipboard, "clipboard"},
        std::pair{OnboardingFeature::Calendar, "calendar"},
        std::pair{OnboardingFeature::Timer, "timer"},
    };
};

// An onboarding step by its raw text: "welcome", "meetNotch", "features", "finalTouches",
// "done", or "permission." and a permission's raw text.
std::optional<QString> onboardingStep(const QString& text);
// The "ShowOnboardingWhatsNew" list: comma-separated names, blanks trimmed, unknown ones skipped,
// order and repeats kept.
QList<OnboardingFeature> parseWhatsNewFeatures(const QString& text);
// Removes the stored onboarding progress.
void resetOnboardingProgress(UserDefaults& defaults);

class OnboardingControl {
public:
    virtual ~OnboardingControl() = default;
    virtual bool hasWindow() const = 0;
    virtual void show(std::optional<QString> step) = 0;
    virtual void showWhatsNew(const QList<OnboardingFeature>& features) = 0;
    virtual void checkAtLaunch() = 0;
};

// What the busy test asks of the Claude Code sessions.
class ClaudeSessionsState {
public:
    virtual ~ClaudeSessionsState() = default;
    virtual bool anySessionNeedsInput() const = 0;
};

// The absent implementations.

class AbsentNowPlayingChain final : public NowPlayingChain {
public:
    void setForceFallback(bool) override {}
    void setHoldsFallback(bool) override {}
};

class AbsentAudioOutputSource final : public AudioOutputSource {
public:
    void setOnChange(std::function<void()>) override {}
    void start() override {}
    void stop() override {}
};

class AbsentKeepAwake final : public KeepAwakeControl {
    Q_OBJECT

public:
    using KeepAwakeControl::KeepAwakeControl;
    bool isOn() const override { return false; }
    QList<NotchMenuItem> menu(bool) override { return {}; }
};

class AbsentUpdater final : public AppUpdaterControl {
    Q_OBJECT

public:
    using AppUpdaterControl::AppUpdaterControl;
    void start() override {}
    std::optional<QString> available() const override { return std::nullopt; }
    void checkForUpdates() override;
    void checkForUpdatesInBackground() override;
};

class AbsentSettingsWindow final : public SettingsWindow {
public:
    void show(std::optional<SettingsPane> pane) override;
};

class AbsentOnboarding final : public OnboardingControl {
public:
    bool hasWindow() const override { return false; }
    void show(std::optional<QString> step) override;
    void showWhatsNew(const QList<OnboardingFeature>& features) override;
    void checkAtLaunch() override {}
};

class AbsentClaudeSessions final : public ClaudeSessionsState {
public:
    bool anySessionNeedsInput() const override { return false; }
};

} // namespace tavik
