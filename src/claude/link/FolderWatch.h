#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace tavik {

// An inotify watch on one folder, reporting on the main loop in batches.
class FolderWatch final : public QObject {
    Q_OBJECT

public:
    enum class Mode {
        // Any change among the folder's entries. Gone: the folder, or a folder above it, was
        // deleted or moved, so the path no longer leads to the watched folder.
        Contents,
        // Entries created, deleted or moved in or out. Gone: the folder itself was deleted or
        // moved.
        Entries,
    };
    enum class Failure { None, CannotCreate, CannotStart };
    struct Batch {
        bool changed = false;
        bool gone = false;
        bool overflowed = false; // the kernel dropped events: anything may have happened
    };

    FolderWatch(const QString& folder, Mode mode, std::function<void(const Batch&)> onBatch);
    ~FolderWatch() override;

    Failure failure() const { return failure_; }
    int error() const { return error_; }

    // Reports nothing more and is deleted on the next turn of the loop: safe from inside its
    // own callback.
    void dispose();

    struct Disposer {
        void operator()(FolderWatch* watch) const { watch->dispose(); }
    };
    using Pointer = std::unique_ptr<FolderWatch, Disposer>;

private:
    void readEvents();

    int fd_ = -1;
    int folderWatch_ = -1;
    Failure failure_ = Failure::None;
    int error_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(const Batch&)> onBatch_;
};

} // namespace tavik
