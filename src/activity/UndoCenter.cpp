/*
 * Keeps one pending undo offer and sees to it that the offer ends in a single way. Every path that
 * ends an offer goes through takeOffer, which empties the slot before a callback runs, so a
 * callback that calls back into the center does not find the old offer again. Expiry, withdrawal
 * and a newer offer run the finish, while an outside caller of takeOffer chooses the callback
 * itself.
 */
#include "UndoCenter.h"

#include "activity/Announcer.h"

#include <QPointer>

namespace tavik {

namespace {

void run(const std::function<void()>& callback)
{
    if (callback)
        callback();
}

} // namespace

UndoCenter::UndoCenter(Scheduler& scheduler, Announcer& announcer, Duration duration, QObject* parent)
    : QObject(parent), scheduler_(scheduler), announcer_(announcer), duration_(duration)
{
}

UndoCenter::~UndoCenter() = default;

QVariant UndoCenter::offerValue() const { return offer_ ? QVariant::fromValue(*offer_) : QVariant(); }

void UndoCenter::makeOffer(const QString& title, const QString& tabID, std::function<void()> undo,
    std::function<void()> finish)
{
    // A finish may itself post an offer; that one is finished as well, so none is lost unrun.
    while (std::optional<Offer> previous = takeOffer())
        run(previous->finish);

    offer_ = Offer{QUuid::createUuid(), title, tabID, std::move(undo), std::move(finish)};
    const QUuid id = offer_->id;
    // A negative duration counts as zero. The task holds a guarded pointer and the offer's id, so
    // it does nothing once the center is gone.
    expiry_ = scheduler_.after(std::max(duration_, Duration::zero()), [self = QPointer(this), id] {
        if (self)
            self->expire(id);
    });
    Q_EMIT offerChanged();
    announcer_.announce(title + QStringLiteral(". Undo available."), kAnnouncementPriority);
}

std::optional<UndoCenter::Offer> UndoCenter::takeOffer()
{
    expiry_.cancel();
    std::optional<Offer> taken = std::exchange(offer_, std::nullopt);
    // Signalled after the slot is emptied, so a listener reading offer() sees none.
    if (taken)
        Q_EMIT offerChanged();
    return taken;
}

void UndoCenter::withdraw(const QString& tabID)
{
    if (!offer_ || offer_->tabID != tabID)
        return;
    if (std::optional<Offer> taken = takeOffer())
        run(taken->finish);
}

void UndoCenter::expire(const QUuid& id)
{
    // A wake-up that outlived its offer never finishes a newer one.
    if (!offer_ || offer_->id != id)
        return;
    if (std::optional<Offer> taken = takeOffer())
        run(taken->finish);
}

} // namespace tavik
