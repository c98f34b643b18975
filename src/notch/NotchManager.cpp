/*
 * Matches notch windows to screens and routes input to them. start() wires the service callbacks
 * and then calls rebuild(), which compares chosenScreens() with controllers_ by display id and
 * ends in applyFullscreenVisibility(). Pointer moves go to every controller that is not hidden,
 * while the shortcut and open requests go to the single one picked by controllerUnderMouse().
 * builtWith_ remembers the settings of the last rebuild, so that settingsDidChange() can ignore
 * changes that do not affect the windows.
 */
#include "NotchManager.h"

#include "activity/ActivityCenter.h"
#include "app/core/AppSettings.h"
#include "app/core/Log.h"
#include "app/core/NotificationCenter.h"
#include "notch/NotchPanel.h"
#include "notch/NotchViewModel.h"
#include "platform/PointerQuery.h"
#include "platform/ScreenList.h"
#include "platform/ShortcutRegistry.h"

#include <QPointer>

#include <algorithm>

namespace tavik {

NotchManager::BuildSettings NotchManager::BuildSettings::of(const AppSettings& s)
{
    // The order must follow the fields of BuildSettings: the last three are all bools, so a swap
    // would compile without complaint.
    return {s.displayMode(), s.simulateNotch(), s.hideFromScreenCapture(), s.hideInFullscreen()};
}

NotchManager::NotchManager(AppSettings& settings, ActivityCenter& activities, std::function<void()> openSettings,
    Services services, QObject* parent)
    : QObject(parent), settings_(settings), activities_(activities), openSettings_(std::move(openSettings)), services_(std::move(services))
{
}

// The callbacks handed out hold the manager weakly and do nothing once it is gone.
NotchManager::~NotchManager() { observers_.removeAll(); }

void NotchManager::start()
{
    // A second run would register the observers again, so later calls return at once.
    if (started_)
        return;
    started_ = true;
    const QPointer<NotchManager> self = this;

    observers_.observe(&services_.screens, &ScreenList::screensChanged, [self] {
        if (self)
            self->scheduleRebuild();
    });
    observers_.observe(kWorkspaceDidWakeNotification, services_.workspaceCenter, [self] {
        if (self)
            self->scheduleRebuild();
    });
    observers_.observe(&settings_, &AppSettings::settingsDidChange, [self] {
        if (self)
            self->settingsDidChange();
    });

    const QPointer<ActivityCenter> center = &activities_;
    services_.dragMonitor->isEnabled = [center] { return center && center->dropTarget().has_value(); };
    services_.dragMonitor->classify = [center](const QStringList& types) {
        // The target is looked up anew on each call, as it can change at any time. Calling an
        // empty interest function would throw, hence the last check.
        if (!center || !center->dropTarget() || !center->dropTarget()->interest)
            return NotchDropTarget::Interest::None;
        return center->dropTarget()->interest(types);
    };

    services_.mouseTracker->onMove = [self](QPointF p, PointerEventType type) {
        if (self)
            self->pointerMoved(p, type);
    };
    services_.mouseTracker->start();

    services_.shortcuts.onKeyDown(kToggleShortcut, [self](quint32 time) {
        if (self)
            self->toggleFromShortcut(time);
    });

    activities_.setOnOpenRequest([self](const QString& tab, bool focus) {
        if (self)
            self->openRequested(tab, focus);
    });
    activities_.setOnCloseRequest([self] {
        if (self)
            self->closeAll();
    });

    services_.fullscreenDetector->onChange = [self] {
        if (self)
            self->applyFullscreenVisibility();
    };
    services_.fullscreenDetector->start();

    // The first build runs at once and comes last, when the callbacks are already in place.
    rebuild();
}

void NotchManager::scheduleRebuild()
{
    const QPointer<NotchManager> self = this;
    // Screen changes and wakes wait out this delay, while a settings change rebuilds directly.
    rebuildTask_ = services_.window.scheduler.after(kRebuildDelay, [self] {
        if (self)
            self->rebuild();
    });
}

void NotchManager::settingsDidChange()
{
    // Before the first rebuild builtWith_ is empty, which compares unequal to any settings and so
    // leads to a rebuild.
    if (builtWith_ != BuildSettings::of(settings_))
        rebuild();
}

QList<ScreenInfo> NotchManager::chosenScreens() const
{
    // The system's order: the primary screen first.
    const QList<ScreenInfo> screens = services_.screens.screens();
    // The calls to first() below need a list that is not empty.
    if (screens.isEmpty())
        return {};
    switch (settings_.displayMode()) {
    case DisplayMode::Automatic:
        // Linux reports no camera housing, so this is the first screen unless a screen list says
        // otherwise.
        for (const ScreenInfo& s : screens)
            if (s.safeAreaTop > 0)
                return {s};
        return {screens.first()};
    case DisplayMode::Primary:
        return {screens.first()};
    case DisplayMode::All:
        return screens;
    }
    return {};
}

NotchWindowController* NotchManager::addController(const ScreenInfo& screen, const NotchGeometry& geometry)
{
    auto* c = new NotchWindowController(geometry, settings_, activities_, openSettings_, services_.window, this);
    // The panel's own pointer events, seen even where no desktop-wide tracker reports them.
    connect(&c->panel(), &NotchPanel::pointerEvent, this, &NotchManager::pointerMoved);
    connect(&c->panel(), &NotchPanel::pointerLeft, this, [this] {
        // Where the pointer went: a notch it went to sees its own enter.
        const auto p = services_.pointer.position();
        // With the pointer position unknown, a point far off every screen stands in, so the
        // notches still learn that the pointer has left.
        pointerMoved(p.value_or(QPointF(-1e9, -1e9)), PointerEventType::MouseMoved);
    });
    SharedLoggers::notch().info("Notch added on %{public}s: %{public}s", screen.name, toString(geometry.kind));
    return c;
}

void NotchManager::rebuild()
{
    builtWith_ = BuildSettings::of(settings_);
    // Starts as all current controllers and loses each one that finds its screen. With notches on
    // displays 1 and 2 and screens 2 and 3 chosen, 2 is reused, 3 is added, and 1 remains here to
    // be put away.
    QList<Entry> unmatched = controllers_;
    QList<Entry> built;
    for (const ScreenInfo& screen : chosenScreens()) {
        // Controllers are matched by display id, so a screen without one gets no notch.
        if (!screen.displayID)
            continue;
        const quint32 id = *screen.displayID;
        // Separate X screens can share a name and so a display id; the first one wins.
        if (std::any_of(built.cbegin(), built.cend(), [id](const Entry& e) { return e.displayID == id; }))
            continue;
        const NotchGeometry geometry = NotchGeometry::make(screen, settings_.simulateNotch());
        const auto it = std::find_if(unmatched.begin(), unmatched.end(), [id](const Entry& e) { return e.displayID == id; });
        if (it != unmatched.end()) {
            // Taken out before the erase, which invalidates the iterator.
            NotchWindowController* c = it->controller;
            unmatched.erase(it);
            // The view model stays, so an open notch stays open.
            c->viewModel().setGeometry(geometry);
            c->panel().setFrame(NotchPanel::frameFor(geometry.screenFrame));
            built.append({id, c});
        } else {
            built.append({id, addController(screen, geometry)});
        }
    }
    // Replaced before the old panels go, so anything that orderOut() sets off in this manager no
    // longer reaches them.
    controllers_ = built;
    for (const Entry& e : std::as_const(unmatched)) {
        e.controller->panel().orderOut();
        // Later: the rebuild may run inside one of that panel's own event handlers.
        e.controller->deleteLater();
    }

    // X11 has no way to keep a window out of screenshots and recordings.
    if (builtWith_->hideFromScreenCapture && !controllers_.isEmpty() && !reportedCapture_) {
        // Set once and never cleared, so later rebuilds do not log the notice again.
        reportedCapture_ = true;
        SharedLoggers::notch().notice("Hiding the notch from screen capture is not supported on X11");
    }
    // Controllers added above need the fullscreen rule applied too, and the activity center has to
    // hear whether a notch can still be seen.
    applyFullscreenVisibility();
}

void NotchManager::applyFullscreenVisibility()
{
    const QSet<quint32> fullscreen = services_.fullscreenDetector->fullscreenDisplays();
    bool anyVisible = false;
    for (const Entry& e : std::as_const(controllers_)) {
        // With the setting off this is false for every display, which brings back notches hidden
        // earlier.
        const bool hide = settings_.hideInFullscreen() && fullscreen.contains(e.displayID);
        // Only a change of state touches the panel; a repeated call with the same fullscreen
        // displays leaves it alone.
        if (hide != e.controller->isHidden()) {
            e.controller->setHidden(hide);
            if (hide) {
                // isAnyOpen() also asks hidden controllers, so a notch left open while hidden
                // would still count.
                e.controller->viewModel().close();
                e.controller->panel().orderOut();
            } else {
                e.controller->panel().orderFront();
            }
        }
        anyVisible = anyVisible || !hide;
    }
    // False as well when there are no controllers at all.
    activities_.setHasVisibleNotch(anyVisible);
}

void NotchManager::pointerMoved(QPointF position, PointerEventType type)
{
    // Updated once per event and before the loop, so every notch judges the move by the same
    // interest.
    const NotchDropTarget::Interest interest = services_.dragMonitor->update(type, position);
    for (const Entry& e : std::as_const(controllers_))
        if (!e.controller->isHidden())
            e.controller->viewModel().mouseMoved(interest, position);
}

NotchWindowController* NotchManager::controllerUnderMouse() const
{
    // The whole screen counts, not just the notch on it. If the position is unknown, or lies on a
    // screen without a visible notch, the first visible one in screen order is used; null means
    // that none is visible.
    const std::optional<QPointF> p = services_.pointer.position();
    NotchWindowController* first = nullptr;
    for (const Entry& e : controllers_) {
        if (e.controller->isHidden())
            continue;
        if (p && e.controller->viewModel().geometry().screenFrame.contains(*p))
            return e.controller;
        if (!first)
            first = e.controller;
    }
    return first;
}

void NotchManager::toggleFromShortcut(quint32 eventTime)
{
    if (NotchWindowController* c = controllerUnderMouse())
        c->toggle(true, eventTime);
}

void NotchManager::openRequested(const QString& tabID, bool focus)
{
    NotchWindowController* c = controllerUnderMouse();
    if (!c)
        return;
    // The notch opens and changes tab even when focus is not wanted; only the keyboard part below
    // depends on it.
    c->viewModel().open();
    c->viewModel().setSelectedTab(tabID);
    if (!focus)
        return;
    // A text field registered with the panel takes the focus itself; without one, the request is
    // left with the panel.
    if (NotchTextField* field = c->panel().textField())
        field->focus();
    else
        c->panel().setKeyboardRequested(true);
}

void NotchManager::closeAll()
{
    for (const Entry& e : std::as_const(controllers_)) {
        e.controller->viewModel().close();
        NotchPanel& panel = e.controller->panel();
        // Withdrawn before the keyboard is given back, because makeKeyWindow() refuses without it
        // and the panel cannot take the keyboard again in between. Only a panel that is key has
        // anything to give back.
        panel.setAllowsKey(false);
        panel.setKeyboardRequested(false);
        if (panel.isKey())
            panel.resignKeyStayingVisible();
    }
}

bool NotchManager::isAnyOpen() const
{
    return std::any_of(controllers_.cbegin(), controllers_.cend(), [](const Entry& e) { return e.controller->viewModel().isOpen(); });
}

QList<NotchWindowController*> NotchManager::controllers() const
{
    QList<NotchWindowController*> out;
    for (const Entry& e : controllers_)
        out << e.controller;
    return out;
}

NotchWindowController* NotchManager::controller(quint32 displayID) const
{
    // rebuild() keeps display ids unique, so the first match is the only one. Null means that the
    // display has no notch.
    for (const Entry& e : controllers_)
        if (e.displayID == displayID)
            return e.controller;
    return nullptr;
}

} // namespace tavik
