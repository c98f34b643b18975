#include "NotchDesktop.h"

#include "app/core/NotificationCenter.h"
#include "notch/AbsentNotchInput.h"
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

NotchManager::Services NotchDesktop::managerServices(Scheduler& scheduler, HapticPerformer& haptics) const
{
    return {windowServices(scheduler, haptics), *screens_, *pointer_, *shortcuts_, NotificationCenter::workspaceCenter(),
        std::make_unique<AbsentMouseTracker>(), std::make_unique<AbsentDragSessionMonitor>(), std::make_unique<AbsentFullscreenDetector>()};
}

} // namespace tavik
