#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace tavik {

// Reports, on the main loop, when a process exits (a pidfd: any process of this pid namespace,
// not only children).
class ProcessExitWatch final : public QObject {
    Q_OBJECT

public:
    ProcessExitWatch(qint32 pid, std::function<void(qint32 pid)> onExit);
    ~ProcessExitWatch() override;

    // False when there is no such process, or it had already exited (a zombie counts) when the
    // watch was made; such a watch never reports.
    bool isWatching() const { return notifier_ != nullptr; }
    qint32 pid() const { return pid_; }

    // Reports nothing more and is deleted on the next turn of the loop.
    void dispose();

    struct Disposer {
        void operator()(ProcessExitWatch* watch) const { watch->dispose(); }
    };
    using Pointer = std::unique_ptr<ProcessExitWatch, Disposer>;

private:
    const qint32 pid_;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(qint32)> onExit_;
};

} // namespace tavik
