#pragma once

#include <QObject>

namespace tavik {

class NotificationCenter;

// Posts kWorkspaceDidWakeNotification on a centre when logind says the machine woke
// (PrepareForSleep(false) from org.freedesktop.login1 on the system bus). Without a system bus
// or logind it says so once in the log and does nothing else.
class LogindWakeSource final : public QObject {
    Q_OBJECT

public:
    explicit LogindWakeSource(NotificationCenter& center, QObject* parent = nullptr);
    bool isListening() const { return listening_; }

private Q_SLOTS:
    void prepareForSleep(bool starting);

private:
    NotificationCenter& center_;
    bool listening_ = false;
};

} // namespace tavik
