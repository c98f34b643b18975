/*
 * Holds one notch's state and works out its form, size and hit rectangle from that state and the
 * activity center on each call, storing none of the three. Members that are properties change
 * through assign, which signals real changes only, and whatever can alter the form is passed on as
 * formChanged. Pointer moves open or close the notch through one delayed task, pendingChange_,
 * which open() and close() cancel before doing anything else. Opening picks a tab first, so a
 * caller that wants a particular tab must select it after open().
 */
#include "NotchViewModel.h"

#include "activity/ActivityCenter.h"
#include "app/core/AppSettings.h"

#include <algorithm>

namespace tavik {

namespace {
const QString kHome = QStringLiteral("home");
constexpr QSizeF kOpenSize(500, 180);
}

// One shared instance that lives until the program ends, so the constructor's default argument can
// be kept as a reference.
HapticPerformer& HapticPerformer::none()
{
    struct None final : HapticPerformer {
        void perform(Pattern) override {}
    };
    static None performer;
    return performer;
}

NotchViewModel::NotchViewModel(const NotchGeometry& geometry, AppSettings& settings, ActivityCenter& activities,
    Scheduler& scheduler, HapticPerformer& haptics, QObject* parent)
    : QObject(parent), settings_(settings), activities_(activities), scheduler_(scheduler), haptics_(haptics), geometry_(geometry)
{
    // The peek and the wings come from the center.
    connect(&activities_, &ActivityCenter::transientChanged, this, &NotchViewModel::formChanged);
    connect(&activities_, &ActivityCenter::transientPeeksChanged, this, &NotchViewModel::formChanged);
    connect(&activities_, &ActivityCenter::ongoingChanged, this, &NotchViewModel::formChanged);
    // The selected tab is absent here because neither state() nor size() reads it.
    for (auto signal : {&NotchViewModel::isOpenChanged, &NotchViewModel::isHoveringChanged, &NotchViewModel::isDragNearbyChanged,
             &NotchViewModel::geometryChanged})
        connect(this, signal, this, &NotchViewModel::formChanged);
}

NotchViewModel::~NotchViewModel() = default;

// The member is written before the signal goes out, so handlers read the new value. An equal value
// emits nothing and returns false.
template <class T> bool NotchViewModel::assign(T& member, const T& value, void (NotchViewModel::*changed)())
{
    if (member == value)
        return false;
    member = value;
    Q_EMIT (this->*changed)();
    return true;
}

void NotchViewModel::setGeometry(const NotchGeometry& geometry) { assign(geometry_, geometry, &NotchViewModel::geometryChanged); }
void NotchViewModel::setSelectedTab(const QString& tab) { assign(selectedTab_, tab, &NotchViewModel::selectedTabChanged); }

NotchViewModel::State NotchViewModel::state() const
{
    // Open wins over a peek: a transient arriving while the notch is open leaves its form alone.
    if (isOpen_)
        return State::Open;
    if (activities_.isPeeking())
        return State::Peek;
    return State::Closed;
}

QSizeF NotchViewModel::size() const
{
    const double w = geometry_.closedSize.width();
    const double h = geometry_.closedSize.height();
    switch (state()) {
    case State::Open:
        return kOpenSize;
    case State::Peek: {
        const auto top = activities_.topOngoing();
        const double extra = top ? 2 * (top->wingExtra + h) : 0;
        return {std::max(300.0, w + extra), h + 32};
    }
    case State::Closed: {
        double width = w;
        double height = h;
        // With a closed size of 200 by 32 and a wingExtra of 10, the wings add 2 * (10 + 32) = 84,
        // giving 284. A secondary activity makes it 332, and hovering then makes it 348 by 36.
        if (const auto top = activities_.topOngoing()) {
            width += 2 * (top->wingExtra + h);
            if (activities_.secondaryOngoing())
                width += 48;
        }
        if (isDragNearby_) {
            width += 40;
            height += 8;
        } else if (isHovering_) {
            width += 16;
            height += 4;
        }
        return {width, height};
    }
    }
    return {w, h};
}

QRectF NotchViewModel::hitRect(double inset) const
{
    const State s = state();
    const QSizeF content = size();
    // The flared top corners stand out on both sides of the content.
    const double width = content.width() + (s == State::Open ? 28 : s == State::Peek ? 16 : 12);
    const double height = content.height();
    const QRectF frame = geometry_.screenFrame;
    // On a screen 1920 wide starting at 0, the open notch is 528 wide, so it starts at 960 - 264 =
    // 696. An inset of -6 widens that to 690 through 1230 and moves the top edge to 6 above the
    // screen.
    const QRectF r(frame.center().x() - width / 2, frame.top(), width, height);
    return r.adjusted(inset, inset, -inset, -inset);
}

QStringList NotchViewModel::tabIDs() const
{
    QStringList ids{kHome};
    for (const NotchTab& tab : activities_.visibleTabs())
        ids << tab.id;
    return ids;
}

QString NotchViewModel::currentTab() const
{
    // A tab that disappears is not deselected: selectedTab_ keeps its id, so the tab is current
    // again if it comes back.
    for (const NotchTab& tab : activities_.visibleTabs())
        if (tab.id == selectedTab_)
            return selectedTab_;
    return kHome;
}

void NotchViewModel::mouseMoved(NotchDropTarget::Interest interest, QPointF p)
{
    using Interest = NotchDropTarget::Interest;
    const bool hasTarget = interest != Interest::None && activities_.dropTarget().has_value();
    const bool nearby = interest == Interest::Yes && hasTarget && !isOpen_ && hitRect(kDragNearbyInset).contains(p);
    // Stored before the hover test because a nearby drag enlarges the closed form, and the hover
    // rectangle with it.
    assign(isDragNearby_, nearby, &NotchViewModel::isDragNearbyChanged);
    const bool hover = hitRect(kHoverInset).contains(p);

    // A wanted drag opens the notch at once, without the hover delay and whatever openOnHover
    // says. Once it is open and hovered, further moves return early, so a tab chosen during the
    // drag is not overridden.
    if (hasTarget && hover) {
        if (isOpen_ && isHovering_)
            return;
        const QString tab = activities_.dropTarget()->tabID;
        assign(isHovering_, true, &NotchViewModel::isHoveringChanged);
        assign(isDragNearby_, false, &NotchViewModel::isDragNearbyChanged);
        open();
        // Must follow open(), whose own choice of tab would otherwise replace this one.
        setSelectedTab(tab);
        return;
    }

    // Moves that don't cross the edge leave a pending task running; restarting it on each move
    // would keep postponing it.
    if (hover == isHovering_)
        return;
    assign(isHovering_, hover, &NotchViewModel::isHoveringChanged);
    // Crossing the edge either way drops the task of the previous crossing: leaving before the
    // hover delay ends prevents the opening, and returning within 150 ms prevents the close.
    pendingChange_.cancel();
    if (hover) {
        if (!isOpen_ && settings_.openOnHover())
            schedule(true, secondsToDuration(settings_.hoverDelay()));
    } else if (isOpen_ && !holdsOpen_) {
        schedule(false, kCloseDelay);
    }
}

void NotchViewModel::setHoldsOpen(bool hold)
{
    if (!assign(holdsOpen_, hold, &NotchViewModel::holdsOpenChanged))
        return;
    // The menu closed with the pointer already outside: close as if it had just left.
    if (!hold && isOpen_ && !isHovering_)
        schedule(false, kCloseDelay);
}

void NotchViewModel::schedule(bool openTarget, Duration delay)
{
    pendingChange_ = scheduler_.after(delay, [this, openTarget] {
        if (openTarget)
            open();
        else
            close();
    });
}

void NotchViewModel::open()
{
    pendingChange_.cancel();
    if (isOpen_)
        return;
    // Done before isOpen_ changes, so that handlers of isOpenChanged already find the right tab.
    chooseTabOnOpen();
    assign(isOpen_, true, &NotchViewModel::isOpenChanged);
    if (settings_.hapticFeedback())
        haptics_.perform(HapticPerformer::Pattern::Alignment);
}

// In order: a tab that wants attention, the tab left selected if the notch closed at most 60
// seconds ago, the ongoing activity's tab, then home. On the first opening closedAt_ is empty, so
// the second step is passed over.
void NotchViewModel::chooseTabOnOpen()
{
    if (const auto tab = activities_.attentionTab()) {
        setSelectedTab(tab->id);
        return;
    }
    if (closedAt_ && scheduler_.now() - *closedAt_ <= kKeepTabAfterClose)
        return;
    if (const auto tab = activities_.ongoingTab()) {
        setSelectedTab(tab->id);
        return;
    }
    setSelectedTab(kHome);
}

void NotchViewModel::close()
{
    pendingChange_.cancel();
    if (!isOpen_)
        return;
    closedAt_ = scheduler_.now();
    assign(isOpen_, false, &NotchViewModel::isOpenChanged);
}

void NotchViewModel::select(const QString& tabID)
{
    const QStringList ids = tabIDs();
    const qsizetype cur = std::max<qsizetype>(0, ids.indexOf(currentTab()));
    const qsizetype next = ids.indexOf(tabID);
    if (next < 0 || next == cur)
        return;
    // The direction is set before the tab, so that a handler of selectedTabChanged reads the
    // direction of this change.
    assign(slidesForward_, cur < next, &NotchViewModel::slidesForwardChanged);
    setSelectedTab(tabID);
}

void NotchViewModel::cycleTab(int step)
{
    const QStringList ids = tabIDs();
    const qsizetype i = std::max<qsizetype>(0, ids.indexOf(currentTab()));
    // Stops at both ends instead of wrapping: with three tabs, a step of 1 from index 2 gives 2
    // again, which select() ignores.
    const qsizetype j = std::clamp<qsizetype>(i + step, 0, ids.size() - 1);
    select(ids[j]);
}

bool NotchViewModel::scroll(const NotchGestures::Sample& sample)
{
    // An open tab that scrolls its own content gets the scroll before the gestures see it.
    if (isOpen_) {
        for (const NotchTab& tab : activities_.visibleTabs())
            if (tab.id == selectedTab_ && tab.scrollsContent)
                return false;
    }
    // Refreshed for each sample, so a changed setting or a track that came or went counts from the
    // next scroll.
    gestures_.volumeEnabled = settings_.scrollForVolume();
    gestures_.skipEnabled = settings_.swipeToSkip() && activities_.nowPlaying()->hasInfo();
    const auto action = gestures_.handle(sample);
    if (!action)
        return false;
    if (action->kind == NotchGestures::Action::Kind::Volume) {
        AbstractVolumeMonitor& volume = *activities_.volume();
        return volume.setVolume(volume.level() + action->step);
    }
    activities_.nowPlaying()->send(action->previous ? NowPlayingCommand::PreviousTrack : NowPlayingCommand::NextTrack);
    if (settings_.hapticFeedback())
        haptics_.perform(HapticPerformer::Pattern::Generic);
    return true;
}

} // namespace tavik
