#pragma once

#include "activity/ActivityCenter.h"
#include "app/core/AppSettings.h"
#include "app/core/NotificationCenter.h"
#include "app/core/UserDefaults.h"
#include "notch/NotchDesktop.h"
#include "notch/NotchManager.h"
#include "platform/PointerQuery.h"

#include "FakeScreenList.h"
#include "ManualScheduler.h"
#include "NotchFakes.h"

#include <QRasterWindow>
#include <QStringList>

#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickItem;
class QWindow;

namespace tavik::test {

// Runs xdotool on the test's display; true when it succeeded.
bool xdotool(const QStringList& arguments);
// A text field as a tab's view holds one, inside the open notch at (200, 60), 188 x 30 in the
// panel; its input is named "input".
QQuickItem* addTextField(QQmlEngine& engine, QQuickItem* parent);
// Moves the pointer to the bottom left corner, away from every panel, so that panels made by a
// test see no hover they did not ask for.
void parkPointer();
// Processes events until the condition holds or the time is up. For real X round trips only;
// logic is timed with the manual scheduler.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 3000);

// Reads what the X server knows of windows.
namespace xserver {
xcb_connection_t* connection();
xcb_window_t id(const QWindow& window);
QRect geometry(xcb_window_t w);
bool isOverrideRedirect(xcb_window_t w);
bool isViewable(xcb_window_t w);
xcb_window_t focus();
QList<QRect> inputShape(xcb_window_t w);
// The child of the root that holds the window (its frame under a window manager).
xcb_window_t topLevel(xcb_window_t w);
// The root's children, bottom first.
QList<xcb_window_t> stacking();
bool isAbove(xcb_window_t upper, xcb_window_t lower);
QList<xcb_window_t> clientList();
// The names in an atom-list property of a window.
QStringList atomNames(xcb_window_t w, const char* property);
bool hasWindowManager();
} // namespace xserver

// A window of another kind of application: it records where it was clicked.
class ClickWindow final : public QRasterWindow {
public:
    explicit ClickWindow(const QRect& frame);
    QList<QPointF> clicks;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// Now playing with or without a track, counting play/pause toggles.
class TogglingNowPlaying final : public AbstractNowPlayingService {
    Q_OBJECT

public:
    bool hasTrack = false;
    int toggles = 0;
    const NowPlayingInfo* info() const override { return hasTrack ? reinterpret_cast<const NowPlayingInfo*>(this) : nullptr; }
    QImage ambientArtwork() const override { return {}; }
    std::optional<QString> unavailableReason() const override { return std::nullopt; }
    void send(NowPlayingCommand) override {}
    void togglePlayPause() override { ++toggles; }
};

// A pointer the test moves.
class FakePointer final : public PointerQuery {
public:
    std::optional<QPointF> at;
    bool buttons = false;
    std::optional<QPointF> position() const override { return at; }
    bool buttonsHeld() const override { return buttons; }
};

// Full-screen displays the test sets.
class FakeFullscreenDetector final : public AbstractFullscreenDetector {
public:
    QSet<quint32> displays;
    void start() override {}
    QSet<quint32> fullscreenDisplays() const override { return displays; }
    void set(QSet<quint32> d)
    {
        displays = std::move(d);
        onChange();
    }
};

// The app around the notch windows: settings, an activity center with fakes, the real desktop
// backends of this X session, and a manual scheduler.
struct NotchRig {
    ManualScheduler scheduler;
    SilentAnnouncer announcer;
    TogglingNowPlaying nowPlaying;
    FakeVolume volume;
    AbsentAudioOutputs outputs;
    UserDefaults defaults{QString{}};
    AppSettings settings{defaults};
    ActivityCenter center{nowPlaying, volume, outputs, scheduler, announcer};
    NotchDesktop desktop{defaults};
    NotificationCenter workspace;
    FakeScreenList screens;
    FakePointer pointer;
    FakeFullscreenDetector* fullscreen = nullptr;
    int settingsOpened = 0;

    NotchWindowServices windowServices() { return desktop.windowServices(scheduler, HapticPerformer::none()); }
    // Over the fake screens and pointer, or with real ones.
    std::unique_ptr<NotchManager> makeManager(bool realScreens = false);
    void addTabs(const QStringList& ids);
};

} // namespace tavik::test
