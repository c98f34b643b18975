#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QSocketNotifier;

namespace tavik {

// Reports once when the app's own executable is deleted, renamed, replaced by a rename over it
// or written in place, so the app never keeps running from a file that is gone.
class ExecutableWatcher final : public QObject {
    Q_OBJECT

public:
    explicit ExecutableWatcher(std::optional<QString> path, QObject* parent = nullptr);
    ~ExecutableWatcher() override;

    // The running executable ("/proc/self/exe" resolved).
    static std::optional<QString> runningExecutable();

    void start(std::function<void()> onChange);
    bool isWatching() const { return notifier_ != nullptr; }

private:
    void readEvents();
    void stop();

    std::optional<QString> path_;
    int inotify_ = -1;
    int file_ = -1; // O_PATH: tells the link count after an unlink
    QSocketNotifier* notifier_ = nullptr;
    std::function<void()> onChange_;
};

} // namespace tavik
