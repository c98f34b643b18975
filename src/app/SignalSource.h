#pragma once

#include <QObject>

#include <functional>
#include <initializer_list>

class QSocketNotifier;

namespace tavik {

// Delivers signals on the main loop through a signalfd. The signals are blocked for the whole
// process; child processes are started with the default mask again.
class SignalSource final : public QObject {
    Q_OBJECT

public:
    SignalSource(std::initializer_list<int> signals, std::function<void(int)> handler, QObject* parent = nullptr);
    ~SignalSource() override;

private:
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::function<void(int)> handler_;
};

} // namespace tavik
