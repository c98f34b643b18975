/*
 * Mirrors the undo center's current offer for one tab. A new center, a tab change or a changed
 * offer all lead to update, which recomputes the cached values and signals once if any differ.
 */
#include "notch/expanded/UndoBarModel.h"

#include "activity/UndoCenter.h"

namespace tavik {

UndoBarModel::UndoBarModel(QObject* parent) : QObject(parent) {}

QObject* UndoBarModel::undoCenterObject() const
{
    return center_.data();
}

void UndoBarModel::setUndoCenter(QObject* object)
{
    auto* center = qobject_cast<UndoCenter*>(object);
    if (center == center_)
        return;
    // Otherwise the previous center would go on triggering updates here.
    disconnect(connection_);
    center_ = center;
    if (center)
        connection_ = connect(center, &UndoCenter::offerChanged, this, &UndoBarModel::update);
    Q_EMIT undoCenterChanged();
    update();
}

void UndoBarModel::setCurrentTab(const QString& tab)
{
    if (tab == currentTab_)
        return;
    currentTab_ = tab;
    Q_EMIT currentTabChanged();
    update();
}

void UndoBarModel::update()
{
    const auto& offer = center_ ? center_->offer() : std::optional<UndoOffer>();
    const bool shown = offer && offer->tabID == currentTab_;
    const QString title = shown ? offer->title : QString();
    const QUuid id = shown ? offer->id : QUuid();
    // The id is compared too, so a new offer with the same title is still announced.
    if (shown == shown_ && title == title_ && id == offerID_)
        return;
    shown_ = shown;
    title_ = title;
    offerID_ = id;
    Q_EMIT offerChanged();
}

bool UndoBarModel::undo()
{
    if (!shown_ || !center_)
        return false;
    std::optional<UndoOffer> offer = center_->takeOffer();
    if (!offer)
        return false;
    // An offer without a callback still counts as taken, and the result is true.
    if (offer->undo)
        offer->undo();
    return true;
}

} // namespace tavik
