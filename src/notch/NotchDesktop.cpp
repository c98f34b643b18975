/*
 * Creates the session's desktop services once and hands out references to them, so they must
 * outlive whatever receives them. managerServices() also builds a new tracker, drag monitor and
 * full-screen detector on each call and passes their ownership on. Which kind it builds depends on
 * the session: pointer and drag watching follow globalPointerUnavailable(), while full-screen
 * detection only needs Qt's X11 connection.
 */
#include "NotchDesktop.h"

#include "app/core/NotificationCenter.h"
#include "app/core/Log.h"
#include "notch/AbsentNotchInput.h"
#include "notch/DragSessionMonitor.h"
#include "notch/FullscreenDetector.h"
#include "notch/MouseTracker.h"
#include "notch/X11DesktopWindowList.h"
#include "notch/XdndDragPasteboard.h"
#include "platform/XcbSupport.h"
#include "notch/style/QmlEngineSetup.h"
#include "platform/GlobalKeyGrabber.h"
#include "platform/KeyboardFocus.h"
#include "platform/PanelWindowHints.h"
#include "platform/PointerQuery.h"
#include "platform/ScreenList.h"
#include "platform/ShortcutRegistry.h"
#include "platform/WindowInputRegion.h"

#include <QQmlEngine>


namespace tavik {

// Members are initialised in the order the header declares them, so keyGrabber_ has to stay ahead
// of shortcuts_, which is built on it.
NotchDesktop::NotchDesktop(UserDefaults& defaults)
    : engine_(std::make_unique<QQmlEngine>()), inputRegion_(makeWindowInputRegion()), windowHints_(makePanelWindowHints()),
      keyboardFocus_(makeKeyboardFocus()), pointer_(makePointerQuery()), screens_(std::make_unique<QtScreenList>()),
      keyGrabber_(makeGlobalKeyGrabber()), shortcuts_(std::make_unique<ShortcutRegistry>(defaults, *keyGrabber_))
{
    setUpQmlEngine(*engine_);
}

NotchDesktop::~NotchDesktop() = default;

NotchWindowServices NotchDesktop::windowServices(Scheduler& scheduler, HapticPerformer& haptics) const
{
    return {scheduler, *engine_, *inputRegion_, *windowHints_, *keyboardFocus_, haptics};
}

std::optional<QString> NotchDesktop::globalPointerUnavailable()
{
    // The environment is checked first because a Wayland session can still offer an X11 connection
    // through XWayland, which would pass the test below. Either variable is enough.
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == u"wayland" || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QStringLiteral("X11 sees only part of a Wayland desktop");
    if (!x11::qtConnection())
        return QStringLiteral("the session is not X11");
    return std::nullopt;
}

NotchManager::Services NotchDesktop::managerServices(Scheduler& scheduler, HapticPerformer& haptics) const
{
    std::unique_ptr<AbstractMouseTracker> tracker;
    std::unique_ptr<AbstractDragSessionMonitor> drags;
    if (const std::optional<QString> why = globalPointerUnavailable()) {
        // exchange() returns the previous value, so only the first call logs, even if calls
        // overlap.
        if (!reportedNoPointer_.exchange(true))
            SharedLoggers::notch().notice(
                "Global pointer events are not available (%{public}s); the notch follows the pointer only over its own panel", *why);
        tracker = std::make_unique<AbsentMouseTracker>();
        drags = std::make_unique<AbsentDragSessionMonitor>();
    } else {
        tracker = std::make_unique<MouseTracker>(*pointer_);
        auto pasteboard = std::make_unique<XdndDragPasteboard>();
        // An invalid pasteboard is replaced by null. The monitor's counter then stays at 0, no
        // change is ever seen and the interest remains None.
        drags = std::make_unique<DragSessionMonitor>(pasteboard->isValid() ? std::move(pasteboard) : nullptr);
    }
    std::unique_ptr<AbstractFullscreenDetector> fullscreen;
    // Tested separately from the pointer: with XDG_SESSION_TYPE set to wayland and Qt running over
    // X11, the tracker is the absent one but this detector is the real one.
    if (x11::qtConnection())
        fullscreen = std::make_unique<FullscreenDetector>(scheduler, std::make_unique<X11DesktopWindowList>(*screens_));
    else
        fullscreen = std::make_unique<AbsentFullscreenDetector>();
    return {windowServices(scheduler, haptics), *screens_, *pointer_, *shortcuts_, NotificationCenter::workspaceCenter(),
        std::move(tracker), std::move(drags), std::move(fullscreen)};
}

} // namespace tavik
