#pragma once

#include <QObject>

class QSocketNotifier;

namespace tavik {

class NotificationCenter;

// Posts kSystemClockDidChangeNotification on a centre whenever the system's wall clock is set
// (a CLOCK_REALTIME timerfd armed with TFD_TIMER_CANCEL_ON_SET, re-armed after each change).
class ClockChangeSource final : public QObject {
    Q_OBJECT

public:
    explicit ClockChangeSource(NotificationCenter& center, QObject* parent = nullptr);
    ~ClockChangeSource() override;
    bool isListening() const { return fd_ >= 0; }

private:
    bool arm();
    void readable();

    NotificationCenter& center_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tavik
