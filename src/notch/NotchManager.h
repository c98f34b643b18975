#pragma once

#include "app/core/NotificationObservers.h"
#include "app/core/Scheduler.h"
#include "app/core/SettingsEnums.h"
#include "notch/AbstractDragSessionMonitor.h"
#include "notch/AbstractFullscreenDetector.h"
#include "notch/AbstractMouseTracker.h"
#include "notch/NotchWindowController.h"

#include <QList>
#include <QObject>
#include <QPointF>

#include <functional>
#include <memory>
#include <optional>

namespace tavik {

class ActivityCenter;
class AppSettings;
class NotificationCenter;
class PointerQuery;
class ScreenList;
class ShortcutRegistry;
struct ScreenInfo;

// Decides which screens carry a notch and keeps one window controller for each, rebuilt when the
// screens change, after a wake and when a setting that shapes the windows changes. It is where
// desktop-wide input reaches the notches: pointer moves and drags, the "toggleNotch" shortcut,
// and the open and close requests that modules send through the activity center.
class NotchManager final : public QObject {
    Q_OBJECT

public:
    // The settings a rebuild depends on.
    struct BuildSettings {
        DisplayMode displayMode = DisplayMode::Automatic;
        bool simulateNotch = false;
        bool hideFromScreenCapture = false;
        bool hideInFullscreen = false;

        static BuildSettings of(const AppSettings& settings);
        bool operator==(const BuildSettings&) const = default;
    };

    struct Services {
        NotchWindowServices window;
        ScreenList& screens;
        PointerQuery& pointer;
        ShortcutRegistry& shortcuts;
        // Where the wake notice is posted.
        NotificationCenter& workspaceCenter;
        std::unique_ptr<AbstractMouseTracker> mouseTracker;
        std::unique_ptr<AbstractDragSessionMonitor> dragMonitor;
        std::unique_ptr<AbstractFullscreenDetector> fullscreenDetector;
    };

    static constexpr Duration kRebuildDelay = std::chrono::milliseconds(250);
    static inline const QString kToggleShortcut = QStringLiteral("toggleNotch");

    NotchManager(AppSettings& settings, ActivityCenter& activities, std::function<void()> openSettings, Services services,
        QObject* parent = nullptr);
    ~NotchManager() override;

    // Wires everything up and builds the first notches; once.
    void start();
    void rebuild();
    void scheduleRebuild();
    void settingsDidChange();
    QList<ScreenInfo> chosenScreens() const;
    void applyFullscreenVisibility();
    void pointerMoved(QPointF position, PointerEventType type);
    NotchWindowController* controllerUnderMouse() const;
    void toggleFromShortcut(quint32 eventTime = 0);
    void openRequested(const QString& tabID, bool focus);
    void closeAll();
    bool isAnyOpen() const;

    // The controllers in the order of their screens.
    QList<NotchWindowController*> controllers() const;
    NotchWindowController* controller(quint32 displayID) const;
    std::optional<BuildSettings> builtWith() const { return builtWith_; }

private:
    struct Entry {
        quint32 displayID;
        NotchWindowController* controller;
    };
    NotchWindowController* addController(const ScreenInfo& screen, const NotchGeometry& geometry);

    AppSettings& settings_;
    ActivityCenter& activities_;
    std::function<void()> openSettings_;
    Services services_;
    QList<Entry> controllers_;
    NotificationObservers observers_;
    ScopedTask rebuildTask_;
    std::optional<BuildSettings> builtWith_;
    bool started_ = false;
    bool reportedCapture_ = false;
};

} // namespace tavik
