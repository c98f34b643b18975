#pragma once

#include "app/core/Scheduler.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <optional>

namespace tavik {

class Announcer;

// A pending undo offer. Exactly one of `undo` and `finish` runs for it, at most once.
struct UndoOffer {
    Q_GADGET
    Q_PROPERTY(QUuid id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString tabID MEMBER tabID)

public:
    // Fresh per offer: tells two offers with the same title apart.
    QUuid id;
    // What was done, shown in the bar and announced ("Shelf cleared").
    QString title;
    // The tab on whose page the bar shows ("home" for the Home page).
    QString tabID;
    // Reverses the change.
    std::function<void()> undo;
    // Makes the change final; may do nothing.
    std::function<void()> finish;

    bool operator==(const UndoOffer& other) const { return id == other.id; }
};

// Holds at most one undo offer for a fixed time. When the time runs out, another offer replaces
// it, or its tab withdraws it, its finish runs; an offer taken by the undo bar runs its undo.
// Torn down with an offer pending, neither runs.
class UndoCenter final : public QObject {
    Q_OBJECT
    // The pending offer as an UndoOffer, or a null variant when there is none.
    Q_PROPERTY(QVariant offer READ offerValue NOTIFY offerChanged)

public:
    using Offer = UndoOffer;
    static constexpr Duration kDefaultDuration = std::chrono::seconds(8);

    UndoCenter(Scheduler& scheduler, Announcer& announcer, Duration duration = kDefaultDuration,
        QObject* parent = nullptr);
    ~UndoCenter() override;

    const std::optional<Offer>& offer() const { return offer_; }
    QVariant offerValue() const;
    Duration duration() const { return duration_; }

    // Finishes any pending offer first, then holds the new one, starts its expiry and announces
    // "<title>. Undo available.".
    void makeOffer(const QString& title, const QString& tabID, std::function<void()> undo,
        std::function<void()> finish);
    // Removes the pending offer without running either callback; the caller runs one.
    std::optional<Offer> takeOffer();
    // Finishes the pending offer when it belongs to that tab.
    void withdraw(const QString& tabID);

Q_SIGNALS:
    void offerChanged();

private:
    void expire(const QUuid& id);

    Scheduler& scheduler_;
    Announcer& announcer_;
    const Duration duration_;
    std::optional<Offer> offer_;
    ScopedTask expiry_;
};

} // namespace tavik
