#pragma once

#include "app/core/Scheduler.h"
#include "claude/link/ClaudeAgentRecord.h"
#include "claude/link/FolderWatch.h"
#include "claude/link/ProcessExitWatch.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tavik {

class ClaudeCLI;

// Keeps the list of running Claude Code agents: lists them with `claude agents --json` whenever
// Claude Code's sessions folder changes, keeps only the records whose process lives, and drops
// a record the moment its process exits. Main thread only.
class ClaudeSessionWatcher final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<tavik::ClaudeAgentRecord> records READ records NOTIFY recordsChanged)
    Q_PROPERTY(bool isAvailable READ isAvailable NOTIFY isAvailableChanged)

public:
    struct Listing {
        enum class Kind { Sessions, NotInstalled, Failed };
        Kind kind = Kind::Failed;
        QList<ClaudeAgentRecord> sessions;

        static Listing of(QList<ClaudeAgentRecord> records) { return {Kind::Sessions, std::move(records)}; }
        static Listing notInstalled() { return {Kind::NotInstalled, {}}; }
        static Listing failed() { return {Kind::Failed, {}}; }
        friend bool operator==(const Listing&, const Listing&) = default;
    };
    using Completion = std::function<void(const Listing&)>;
    // Lists asynchronously and calls the completion on the main thread, unless `context` is gone.
    using ListFunction = std::function<void(QObject* context, Completion done)>;
    using ChangeHandler = std::function<void(const QList<ClaudeAgentRecord>&)>;

    static constexpr Duration kDebounce = std::chrono::milliseconds(150);

    ClaudeSessionWatcher(std::shared_ptr<ClaudeCLI> cli, QString folder, Scheduler& scheduler, QObject* parent = nullptr);
    // With another way of listing (tests).
    ClaudeSessionWatcher(ListFunction list, QString folder, Scheduler& scheduler, QObject* parent = nullptr);
    ~ClaudeSessionWatcher() override;

    // ".claude/sessions" in the home folder.
    static QString defaultFolder();
    static void listSessions(const std::shared_ptr<ClaudeCLI>& cli, const QString& folder, QObject* context, Completion done);

    void setOnChange(ChangeHandler onChange) { onChange_ = std::move(onChange); }
    const QList<ClaudeAgentRecord>& records() const { return records_; }
    bool isAvailable() const { return isAvailable_; }
    const QString& folder() const { return folder_; }
    bool isRunning() const { return isRunning_; }

    void start();
    // Forgets the records without a report.
    void stop();
    // A listing after the debounce; requests while one waits are absorbed by it.
    void scheduleRefresh();
    // A listing now; during one, exactly one more after it.
    void refresh();

    // How the folder is watched now.
    enum class Watching { Nothing, Folder, Parent };
    Watching watching() const;
    std::optional<QString> watchedParent() const { return watchedParent_; }
    QList<qint32> watchedProcesses() const;

Q_SIGNALS:
    void recordsChanged();
    void isAvailableChanged();

private:
    bool folderExists() const;
    void tearDownSources();
    bool startStream();
    void waitForFolder();
    QString nearestExistingParent() const;
    void handleEvents(bool rootChanged);
    void parentChanged(bool gone);
    void list(qint64 generation);
    void listed(qint64 generation, const Listing& listing);
    void applyListing(const Listing& listing);
    void publish(const QList<ClaudeAgentRecord>& records);
    QList<ClaudeAgentRecord> syncExitSources(const QList<ClaudeAgentRecord>& records);
    void processExited(qint32 pid);
    void setRecords(const QList<ClaudeAgentRecord>& records);
    void setAvailable(bool available);

    const ListFunction list_;
    const QString folder_;
    Scheduler& scheduler_;
    ChangeHandler onChange_ = [](const QList<ClaudeAgentRecord>&) {};
    QList<ClaudeAgentRecord> records_;
    bool isAvailable_ = false;
    bool isRunning_ = false;
    qint64 generation_ = 0;
    bool hasReported_ = false;
    bool isListing_ = false;
    bool needsAnotherListing_ = false;
    ScopedTask pendingRefresh_;
    FolderWatch::Pointer stream_;
    FolderWatch::Pointer parentSource_;
    std::optional<QString> watchedParent_;
    std::map<qint32, ProcessExitWatch::Pointer> exitSources_;
};

} // namespace tavik
