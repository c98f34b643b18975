/*
 * Turns the state of the view model and its activities into targets and carries the shown values
 * towards them. A formChanged signal queues one refresh(), which compares the new state with
 * watched_, picks a single animation and hands it to the geometry and style values and to the
 * content layers alike. advance() then steps both while animating_ is set, and finish() takes them
 * straight to the end. Each of these passes ends in updateAnimating(), so animating_ falls only
 * when values and layers are all at rest.
 */
#include "NotchRootState.h"

#include "activity/ActivityCenter.h"
#include "notch/NotchViewModel.h"

#include <algorithm>

namespace tavik {

namespace {

NotchForm formOf(NotchViewModel::State state)
{
    switch (state) {
    case NotchViewModel::State::Open: return NotchForm::Open;
    case NotchViewModel::State::Peek: return NotchForm::Peek;
    case NotchViewModel::State::Closed: break;
    }
    return NotchForm::Closed;
}

// Only the id is compared between refreshes, so new data of the same activity does not count as a
// change of activity.
std::optional<QString> idOf(const std::optional<LiveActivity>& activity)
{
    return activity ? std::optional<QString>(activity->id.rawValue) : std::nullopt;
}

// Reduce Motion turns the form's springs into this short ease and stills everything else.
constexpr double kReducedFormChange = 0.2;

} // namespace

NotchRootState::NotchRootState(QObject* parent) : QObject(parent), layers_(new NotchContentLayers(this)) {}

NotchRootState::~NotchRootState() = default;

QObject* NotchRootState::viewModel() const
{
    return model_.data();
}

void NotchRootState::setViewModel(QObject* object)
{
    auto* model = qobject_cast<NotchViewModel*>(object);
    if (model == model_)
        return;
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    // The first state of another model is shown at once instead of being animated from the
    // previous model's state.
    shown_ = false;
    if (model_)
        connect(model_, &NotchViewModel::formChanged, this, &NotchRootState::scheduleRefresh);
    Q_EMIT viewModelChanged();
    refresh();
}

void NotchRootState::setAnimationNamespace(QObject* ns)
{
    if (ns == namespace_)
        return;
    namespace_ = ns;
    Q_EMIT animationNamespaceChanged();
    // The compact layout carries the namespace, so the layers need a fresh one.
    refresh();
}

void NotchRootState::setReduceMotion(bool on)
{
    if (on == reduceMotion_)
        return;
    // Nothing is refreshed here: a motion under way goes on as it began, and the setting counts
    // from the next refresh.
    reduceMotion_ = on;
    Q_EMIT reduceMotionChanged();
}

void NotchRootState::setContainerWidth(qreal width)
{
    if (width == containerWidth_)
        return;
    containerWidth_ = width;
    Q_EMIT outlineChanged();
}

CompactLayout NotchRootState::compactLayout(const LiveActivity& activity) const
{
    return CompactLayout::forActivity(activity, closedSize_.width(), closedSize_.height(), namespace_);
}

// If the notch opens while a new top activity arrives, the form is checked first and openOrPeek()
// moves both. Going from open to peek uses that spring too; only a change to closed takes close().
NotchAnimation NotchRootState::animationFor(const Watched& before, const Watched& now) const
{
    // The first watched value that changed picks, in this order.
    if (before.form != now.form) {
        if (reduceMotion_)
            return NotchAnimation::easeInOut(kReducedFormChange);
        return NotchAnimation::along(now.form == Form::Closed ? NotchSprings::close() : NotchSprings::openOrPeek());
    }
    if (reduceMotion_)
        return NotchAnimation::none();
    if (before.topId != now.topId || before.secondaryId != now.secondaryId)
        return NotchAnimation::along(NotchSprings::activityChange());
    if (before.hovering != now.hovering)
        return NotchAnimation::along(NotchSprings::hover());
    if (before.dragNearby != now.dragNearby)
        return NotchAnimation::along(NotchSprings::dragNearby());
    return NotchAnimation::none();
}

void NotchRootState::scheduleRefresh()
{
    if (refreshPending_)
        return;
    refreshPending_ = true;
    QMetaObject::invokeMethod(this, &NotchRootState::refreshNow, Qt::QueuedConnection);
}

void NotchRootState::refreshNow()
{
    // A direct refresh() may have taken in the changes before the queued call arrives, which then
    // has nothing left to do.
    if (refreshPending_)
        refresh();
}

void NotchRootState::refresh()
{
    // Cleared before the state is read, so that a change signalled during this refresh queues
    // another one.
    refreshPending_ = false;
    if (!model_)
        return;
    const ActivityCenter& center = model_->activities();
    const std::optional<LiveActivity> top = center.topOngoing();
    const std::optional<LiveActivity> secondary = center.secondaryOngoing();
    const Watched now{formOf(model_->state()), idOf(top), idOf(secondary), model_->isHovering(), model_->isDragNearby()};
    const NotchAnimation animation = shown_ ? animationFor(watched_, now) : NotchAnimation::none();
    const QSizeF size = model_->size();
    const QSizeF closedSize = model_->closedSize();
    // A refresh that finds the same state and sizes leaves the animation of the last real change
    // on record.
    if (!shown_ || !(now == watched_) || size != size_ || closedSize != closedSize_)
        lastAnimation_ = animation;
    watched_ = now;
    shown_ = true;
    size_ = size;
    // Has to be stored before compactLayout() is called below, which reads closedSize_.
    closedSize_ = closedSize;
    style_ = NotchFormStyle::of(now.form, size_.height());
    // The order must match the Value enum, since the loop pairs targets and values by index.
    const double targets[ValueCount] = {size_.width(), size_.height(), style_.topCornerRadius(), style_.bottomCornerRadius(),
        style_.shadowOpacity, style_.shadowRadius, style_.shadowOffsetY, style_.rimOpacity};
    // Values whose target stays the same keep the motion they already have, even if this change
    // picked no animation.
    for (int i = 0; i < ValueCount; ++i)
        values_[i].animateTo(targets[i], animation);

    NotchContent content;
    content.form = now.form;
    // The open notch gets no activity, and the peek gets the top one without a second.
    if (now.form != Form::Open && top) {
        content.top = top;
        content.topLayout = compactLayout(*top);
        if (now.form == Form::Closed)
            content.secondary = secondary;
    }
    layers_->show(content, animation);

    // Signalled only after the targets, values and layers are all in place, so that a handler
    // reads one consistent state.
    Q_EMIT targetChanged();
    Q_EMIT presentationChanged();
    Q_EMIT outlineChanged();
    updateAnimating();
}

void NotchRootState::advance(double seconds)
{
    if (!animating_)
        return;
    for (AnimatedValue& v : values_)
        v.advance(seconds);
    layers_->advance(seconds);
    Q_EMIT presentationChanged();
    Q_EMIT outlineChanged();
    updateAnimating();
}

void NotchRootState::finish()
{
    for (AnimatedValue& v : values_)
        v.finish();
    layers_->finish();
    Q_EMIT presentationChanged();
    Q_EMIT outlineChanged();
    updateAnimating();
}

void NotchRootState::updateAnimating()
{
    // The layers count as well, since a content fade can outlast the change of the outline.
    const bool moving = layers_->isMoving() || std::any_of(std::begin(values_), std::end(values_), [](const AnimatedValue& v) {
        return v.isMoving();
    });
    if (moving == animating_)
        return;
    animating_ = moving;
    Q_EMIT animatingChanged();
}

QRectF NotchRootState::notchRect() const
{
    // In a container 400 wide, a body of 180 with a top radius of 10 gives a frame of 200 that
    // starts at x = 100.
    const qreal frameWidth = currentWidth() + 2 * topCornerRadius();
    return {(containerWidth_ - frameWidth) / 2, 0, frameWidth, currentHeight()};
}

QPainterPath NotchRootState::outline() const
{
    return NotchShape{topCornerRadius(), bottomCornerRadius()}.path(notchRect());
}

} // namespace tavik
