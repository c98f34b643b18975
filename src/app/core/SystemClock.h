#pragma once

#include "NotificationObservers.h"
#include "Scheduler.h"
#include "WallClock.h"

#include <QObject>

#include <map>

namespace tavik {

// The app's wall clock. A wake-up sleeps on the continuous clock towards its date; after the
// machine wakes or the system clock changes, every pending wake-up is looked at again: the
// overdue ones run at once in date order, the others are re-armed for the time really left.
class SystemClock final : public QObject, public WallClock {
    Q_OBJECT

public:
    using ReadNow = std::function<QDateTime()>;

    SystemClock(ReadNow readNow, Scheduler& scheduler,
        NotificationCenter& clockChangeCenter = NotificationCenter::defaultCenter(),
        NotificationCenter& wakeCenter = NotificationCenter::workspaceCenter(), QObject* parent = nullptr);
    ~SystemClock() override;

    // The system's current date.
    static ReadNow systemNow();

    QDateTime now() const override { return readNow_(); }
    WakeUp schedule(const QDateTime& date, std::function<void()> action) override;

    size_t pendingCount() const { return pending_.size(); }
    // The pass run on a wake or a clock change.
    void rearmAll();

private:
    struct Pending {
        QDateTime date;
        std::function<void()> action;
        TaskHandle task;
    };

    void arm(qint64 id);
    void fire(qint64 id);
    void cancel(qint64 id);

    ReadNow readNow_;
    Scheduler& scheduler_;
    std::map<qint64, Pending> pending_;
    qint64 nextID_ = 0;
    NotificationObservers observers_;
};

} // namespace tavik
