/*
 * Builds one notch's view model, panel and hosted view and ties them together for as long as the
 * notch exists. Changes of form or position flow into the panel's input region. Keyboard requests
 * go to the panel, which answers through onBecomeKey and onResignKey; only then is the key filter
 * installed or removed. The keyboard belongs either to the whole notch or to the tab that was
 * current when it arrived, and in the second case a queued check gives it back once the user
 * leaves that tab. Closing the notch gives it back in both cases.
 */
#include "NotchWindowController.h"

#include "activity/ActivityCenter.h"
#include "notch/NotchHostingView.h"
#include "notch/NotchKeys.h"
#include "notch/NotchPanel.h"
#include "notch/NotchViewModel.h"
#include "platform/WindowInputRegion.h"
#include "platform/X11Keys.h"

#include <QKeyEvent>
#include <QPointer>

namespace tavik {

namespace {
const QString kHome = QStringLiteral("home");
}

NotchWindowController::NotchWindowController(const NotchGeometry& geometry, AppSettings& settings, ActivityCenter& activities,
    std::function<void()> openSettings, const NotchWindowServices& services, QObject* parent)
    : QObject(parent), activities_(activities), services_(services),
      viewModel_(new NotchViewModel(geometry, settings, activities, services.scheduler, services.haptics, this))
{
    viewModel_->openSettings = std::move(openSettings);

    panel_ = std::make_unique<NotchPanel>(services_.keyboardFocus, services_.windowHints);
    panel_->setFrame(NotchPanel::frameFor(geometry.screenFrame));

    // Parented after construction, so that it sees its window arrive.
    hostingView_ = new NotchHostingView;
    // The first parent owns the view, so it is destroyed with the panel; the second places it in
    // the scene.
    hostingView_->setParent(panel_->contentItem());
    hostingView_->setParentItem(panel_->contentItem());
    hostingView_->setSize(panel_->size());
    connect(panel_.get(), &QWindow::widthChanged, hostingView_, [this](int w) { hostingView_->setWidth(w); });
    connect(panel_.get(), &QWindow::heightChanged, hostingView_, [this](int h) { hostingView_->setHeight(h); });
    hostingView_->loadRootView(services_.engine, kNotchRootViewModule, kNotchRootViewType, viewModel_);
    if (services_.decoratePanel)
        services_.decoratePanel(*panel_, hostingView_->rootView());

    const QPointer<NotchViewModel> model = viewModel_;
    hostingView_->onScroll = [this, model](const QWheelEvent& e) { return model && model->scroll(wheel_.sample(e)); };
    // Drops land only on an open notch.
    hostingView_->dropTarget = [model, &activities]() -> std::optional<NotchDropTarget> {
        if (!model || !model->isOpen())
            return std::nullopt;
        return activities.dropTarget();
    };
    hostingView_->onDrop = [model](const NotchDropTarget& target) {
        if (!model)
            return;
        // The order matters: open() chooses a tab itself, so the target's tab has to be selected
        // afterwards.
        model->open();
        model->setSelectedTab(target.tabID);
    };

    // The input region follows the hover rectangle, which grows and shrinks with the notch.
    connect(viewModel_, &NotchViewModel::formChanged, this, [this] { applyInputRegion(false); });
    connect(viewModel_, &NotchViewModel::geometryChanged, this, [this] { applyInputRegion(false); });
    // The region is in panel coordinates, so moving the panel changes it even when the hover
    // rectangle stays put on the screen.
    connect(panel_.get(), &QWindow::xChanged, this, [this] { applyInputRegion(false); });
    connect(panel_.get(), &QWindow::yChanged, this, [this] { applyInputRegion(false); });
    // Some window managers reset the input shape when they map a window.
    connect(panel_.get(), &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible)
            applyInputRegion(true);
    });
    // Creates the native window without showing it, so the region is applied before the panel
    // first appears.
    panel_->create();
    applyInputRegion(true);
    panel_->orderFront();

    const QPointer<NotchWindowController> self = this;
    panel_->onBecomeKey = [self] {
        if (self)
            self->becomeKey();
    };
    panel_->onResignKey = [self] {
        if (self)
            self->resignKey();
    };

    // Keeping the keyboard on its tab.
    connect(viewModel_, &NotchViewModel::isOpenChanged, this, &NotchWindowController::scheduleFollow);
    connect(viewModel_, &NotchViewModel::selectedTabChanged, this, &NotchWindowController::scheduleFollow);
    // A tab that vanishes makes currentTab() fall back to home without any selectedTabChanged, so
    // the entries are followed too.
    connect(&activities_, &ActivityCenter::tabEntriesChanged, this, &NotchWindowController::scheduleFollow);
}

NotchWindowController::~NotchWindowController()
{
    if (panel_) {
        // Emptied first, so that giving back the keyboard below cannot call resignKey() on a
        // controller being destroyed. The panel also goes here, before the view model, which is
        // deleted later as a child of this object.
        panel_->onBecomeKey = [] {};
        panel_->onResignKey = [] {};
        if (panel_->isKey())
            panel_->resignKeyStayingVisible();
        panel_->orderOut();
        panel_.reset();
    }
}

QRegion NotchWindowController::inputRegion() const
{
    const QRectF hover = viewModel_->hitRect(NotchViewModel::kHoverInset);
    // For an open notch on a screen 1920 wide at the origin, the hover rectangle spans 690 to 1230
    // and -6 to 186. The panel sits at x 666, so this becomes 24 to 564, and clipping to the panel
    // cuts the top to 0, leaving 540 by 186.
    const QRect local = hover.translated(-QPointF(panel_->position())).toAlignedRect() & QRect(QPoint(), NotchPanel::kSize);
    return QRegion(local);
}

void NotchWindowController::applyInputRegion(bool force)
{
    const QRegion region = inputRegion();
    // appliedRegion_ is empty until the first call, so that one always gets through. Force is for
    // a newly mapped window, whose shape may be gone although the stored region still matches.
    if (!force && appliedRegion_ == region)
        return;
    appliedRegion_ = region;
    services_.inputRegion.apply(*panel_, region);
}

void NotchWindowController::toggle(bool keyboard, quint32 eventTime)
{
    if (!keyboard) {
        if (viewModel_->isOpen())
            viewModel_->close();
        else
            viewModel_->open();
        return;
    }
    // With the keyboard, only a notch that is open and key is closed. One opened by hovering stays
    // open and gains the keyboard instead.
    if (viewModel_->isOpen() && panel_->isKey()) {
        viewModel_->close();
        releaseKeyboard();
        return;
    }
    viewModel_->open();
    // Set before the keyboard is requested, because becomeKey() reads it when the focus arrives.
    keyboardForWholeNotch_ = true;
    // The keyboard was already here, perhaps for one tab's field. No onBecomeKey will follow, so
    // the tie to that tab is dropped by hand.
    if (panel_->isKey()) {
        keyboardTab_.reset();
        return;
    }
    // makeKeyWindow() takes the keyboard only while this is set.
    panel_->setAllowsKey(true);
    panel_->makeKeyWindow(eventTime);
}

void NotchWindowController::releaseKeyboard()
{
    // Both permissions go before the keyboard does, so no field finds a request still pending.
    panel_->setAllowsKey(false);
    panel_->setKeyboardRequested(false);
    if (panel_->isKey())
        panel_->resignKeyStayingVisible();
}

void NotchWindowController::becomeKey()
{
    if (keyboardForWholeNotch_)
        keyboardTab_.reset();
    else
        keyboardTab_ = viewModel_->currentTab();
    // The flag keeps the filter installed once, however often the panel reports becoming key.
    if (!keyMonitor_) {
        panel_->installEventFilter(this);
        keyMonitor_ = true;
    }
}

void NotchWindowController::resignKey()
{
    // The next time a field takes the keyboard, it is tied to its tab again.
    keyboardForWholeNotch_ = false;
    if (keyMonitor_) {
        panel_->removeEventFilter(this);
        keyMonitor_ = false;
    }
    // The notch stays open only while the pointer is over it.
    if (!viewModel_->isHovering())
        viewModel_->close();
}

bool NotchWindowController::eventFilter(QObject* watched, QEvent* e)
{
    // Returning true keeps the key press from the panel and its items; keys the notch has no use
    // for go on to them.
    if (watched == panel_.get() && e->type() == QEvent::KeyPress)
        return handleKey(*static_cast<QKeyEvent*>(e));
    return false;
}

bool NotchWindowController::handleKey(const QKeyEvent& e)
{
    const QQuickItem* focus = panel_->activeFocusItem();
    NotchKeys::Context context;
    context.isOpen = viewModel_->isOpen();
    // A focus item that accepts input methods counts as a text editor.
    context.editingText = focus && focus->flags().testFlag(QQuickItem::ItemAcceptsInputMethod);
    context.fullKeyboardAccess = services_.fullKeyboardAccess && services_.fullKeyboardAccess();
    context.onHome = viewModel_->currentTab() == kHome;
    context.hasTrack = activities_.nowPlaying()->info() != nullptr;
    switch (NotchKeys::action({e.key(), e.modifiers(), x11::hasCapsLock(e)}, context)) {
    case NotchKeys::Action::None:
        return false;
    case NotchKeys::Action::TogglePlayPause:
        activities_.nowPlaying()->togglePlayPause();
        return true;
    case NotchKeys::Action::Close:
        viewModel_->close();
        releaseKeyboard();
        return true;
    case NotchKeys::Action::PreviousTab:
        viewModel_->cycleTab(-1);
        return true;
    case NotchKeys::Action::NextTab:
        viewModel_->cycleTab(1);
        return true;
    }
    return false;
}

void NotchWindowController::scheduleFollow()
{
    // After the change has settled, on a later turn of the event loop.
    if (followQueued_)
        return;
    // Opening may change the tab and then isOpen; the flag turns both signals into one check. It
    // is cleared before the check runs, so a change made during the check queues another.
    followQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
        followQueued_ = false;
        followKeyboard();
    }, Qt::QueuedConnection);
}

void NotchWindowController::followKeyboard()
{
    // An open notch keeps the keyboard when keyboardTab_ is empty, meaning it was taken for the
    // whole notch, or while that tab is still current. A closed one gives up the keyboard and any
    // pending request.
    if (viewModel_->isOpen()) {
        // Moving away from the tab whose field took the keyboard gives it back.
        if (!panel_->isKey() || !keyboardTab_ || viewModel_->currentTab() == *keyboardTab_)
            return;
    }
    releaseKeyboard();
}

} // namespace tavik
