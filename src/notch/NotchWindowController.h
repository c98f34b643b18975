#pragma once

#include "notch/NotchGeometry.h"
#include "notch/NotchGestures.h"

#include <QObject>
#include <QRegion>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QQmlEngine;

class QQuickItem;
class QQuickWindow;

namespace tavik {

class ActivityCenter;
class AppSettings;
class HapticPerformer;
class KeyboardFocus;
class NotchHostingView;
class NotchPanel;
class NotchViewModel;
class PanelWindowHints;
class Scheduler;
class WindowInputRegion;

// What a notch window needs from the desktop and the app, shared by every notch.
struct NotchWindowServices {
    Scheduler& scheduler;
    QQmlEngine& engine;
    WindowInputRegion& inputRegion;
    PanelWindowHints& windowHints;
    KeyboardFocus& keyboardFocus;
    HapticPerformer& haptics;
    // Whether keyboard navigation reaches every control. Linux desktops have no such switch.
    std::function<bool()> fullKeyboardAccess = [] { return false; };
    // Given each new panel and its root view, for what lives above the notch library (the
    // window's shape without a compositor, the open notch's content).
    std::function<void(QQuickWindow& panel, QQuickItem* rootView)> decoratePanel;
};

// One screen's notch: its view model, its panel at the top centre of the screen and the view the
// panel hosts. The panel takes pointer input only inside the notch's hover rectangle, and the
// keyboard only when asked: by the keyboard toggle, an open request with focus, or a text field.
class NotchWindowController final : public QObject {
    Q_OBJECT

public:
    NotchWindowController(const NotchGeometry& geometry, AppSettings& settings, ActivityCenter& activities,
        std::function<void()> openSettings, const NotchWindowServices& services, QObject* parent = nullptr);
    ~NotchWindowController() override;

    NotchViewModel& viewModel() const { return *viewModel_; }
    NotchPanel& panel() const { return *panel_; }
    NotchHostingView& hostingView() const { return *hostingView_; }

    // Set by the notch manager while the notch is hidden for a full-screen application.
    bool isHidden() const { return isHidden_; }
    void setHidden(bool hidden) { isHidden_ = hidden; }

    // The tab that was current when the panel took the keyboard; none when the keyboard was
    // taken for the whole notch.
    std::optional<QString> keyboardTab() const { return keyboardTab_; }
    bool keyboardForWholeNotch() const { return keyboardForWholeNotch_; }

    // Opens or closes the notch; with keyboard, also takes or gives back the keyboard. eventTime:
    // the X time of the key press or click that asked, 0 when there is none.
    void toggle(bool keyboard, quint32 eventTime = 0);
    void releaseKeyboard();
    // A key-down on the panel while it has the keyboard; true when the notch used it.
    bool handleKey(const QKeyEvent& event);

    // The panel's input region in its own coordinates: the notch's hover rectangle.
    QRegion inputRegion() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void becomeKey();
    void resignKey();
    void followKeyboard();
    void scheduleFollow();
    void applyInputRegion(bool force);

    ActivityCenter& activities_;
    NotchWindowServices services_;
    NotchViewModel* viewModel_;
    std::unique_ptr<NotchPanel> panel_;
    NotchHostingView* hostingView_ = nullptr;
    WheelSampler wheel_;
    bool isHidden_ = false;
    std::optional<QString> keyboardTab_;
    bool keyboardForWholeNotch_ = false;
    bool keyMonitor_ = false;
    bool followQueued_ = false;
    std::optional<QRegion> appliedRegion_;
};

} // namespace tavik
