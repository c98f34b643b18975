#pragma once

#include "notch/NotchManager.h"

#include <atomic>
#include <memory>
#include <optional>

class QQmlEngine;

namespace tavik {

class GlobalKeyGrabber;
class HapticPerformer;
class KeyboardFocus;
class PanelWindowHints;
class PointerQuery;
class Scheduler;
class ScreenList;
class ShortcutRegistry;
class UserDefaults;
class WindowInputRegion;

// The desktop facilities the notch windows run on in this session, one of each for the run:
// X11 backends where the session is X11, and the QML engine every panel shares. It outlives the
// notch manager built over it.
class NotchDesktop {
public:
    explicit NotchDesktop(UserDefaults& defaults);
    ~NotchDesktop();
    NotchDesktop(const NotchDesktop&) = delete;
    NotchDesktop& operator=(const NotchDesktop&) = delete;

    QQmlEngine& engine() const { return *engine_; }
    WindowInputRegion& inputRegion() const { return *inputRegion_; }
    PanelWindowHints& windowHints() const { return *windowHints_; }
    KeyboardFocus& keyboardFocus() const { return *keyboardFocus_; }
    PointerQuery& pointer() const { return *pointer_; }
    ScreenList& screens() const { return *screens_; }
    GlobalKeyGrabber& keyGrabber() const { return *keyGrabber_; }
    ShortcutRegistry& shortcuts() const { return *shortcuts_; }

    NotchWindowServices windowServices(Scheduler& scheduler, HapticPerformer& haptics) const;
    // Everything a manager needs, with the desktop-wide pointer, drag and full-screen watchers of
    // X11; where X11 sees none or only part of the desktop, the notch follows the pointer over
    // its own panel only, which the log says once.
    NotchManager::Services managerServices(Scheduler& scheduler, HapticPerformer& haptics) const;
    // Why this session has no desktop-wide pointer events, if it has none.
    static std::optional<QString> globalPointerUnavailable();

private:
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<WindowInputRegion> inputRegion_;
    std::unique_ptr<PanelWindowHints> windowHints_;
    std::unique_ptr<KeyboardFocus> keyboardFocus_;
    std::unique_ptr<PointerQuery> pointer_;
    std::unique_ptr<ScreenList> screens_;
    std::unique_ptr<GlobalKeyGrabber> keyGrabber_;
    std::unique_ptr<ShortcutRegistry> shortcuts_;
    mutable std::atomic_bool reportedNoPointer_ = false;
};

} // namespace tavik
