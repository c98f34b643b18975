/*
 * Keeps a list of running Claude Code sessions current from two kinds of event: changes in the
 * sessions folder and exits of the listed processes. Folder events are debounced into a refresh,
 * whose listing passes through applyListing and publish to onChange_. While the folder is missing,
 * its nearest existing ancestor is watched instead. The event and refresh paths return at once
 * until start has run, and stop raises generation_ so that answers from an earlier run are
 * dropped. Watch, timer and listing callbacks hold a QPointer, so one that arrives after
 * destruction does nothing.
 */
#include "claude/link/ClaudeSessionWatcher.h"

#include "app/core/Log.h"
#include "claude/link/ClaudeCLI.h"
#include "claude/link/ClaudeCommand.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

namespace tavik {

namespace {

const Logger& log()
{
    static const Logger logger = makeLogger("claude-code");
    return logger;
}

bool isFolder(const QString& path)
{
    return QFileInfo(path).isDir();
}

// Repeated calls end at the root: "/home/u" gives "/home", "/home" has its only slash at 0 and
// gives "/", and "/" gives itself.
QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

ClaudeSessionWatcher::ClaudeSessionWatcher(std::shared_ptr<ClaudeCLI> cli, QString folder, Scheduler& scheduler, QObject* parent)
    : ClaudeSessionWatcher(
          [cli, folder](QObject* context, Completion done) { listSessions(cli, folder, context, std::move(done)); },
          folder, scheduler, parent)
{
}

ClaudeSessionWatcher::ClaudeSessionWatcher(ListFunction list, QString folder, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , list_(std::move(list))
    , folder_(QDir::cleanPath(folder))
    , scheduler_(scheduler)
{
}

ClaudeSessionWatcher::~ClaudeSessionWatcher() = default;

// The home folder is read on the first call and kept, so a later change to it isn't seen.
QString ClaudeSessionWatcher::defaultFolder()
{
    static const QString folder = QDir::homePath() + QStringLiteral("/.claude/sessions");
    return folder;
}

// A missing command and a failed run are reported apart, because applyListing empties the list for
// the first and keeps the last known sessions for the second.
void ClaudeSessionWatcher::listSessions(const std::shared_ptr<ClaudeCLI>& cli, const QString& folder, QObject* context, Completion done)
{
    if (!isFolder(folder)) {
        // Nothing to list; only whether Claude Code is there.
        cli->locateInBackground(context, [done](const std::optional<QString>& found) {
            done(found ? Listing::of({}) : Listing::notInstalled());
        });
        return;
    }
    const ClaudeCommand command = ClaudeCommand::agents();
    cli->run(command.arguments, {}, *command.timeout, context, [done](const ClaudeCLI::Result& result) {
        if (const auto* failure = std::get_if<ClaudeCLI::Failure>(&result)) {
            if (failure->kind == ClaudeCLI::Failure::Kind::NotInstalled) {
                done(Listing::notInstalled());
                return;
            }
            log().error("Can't run claude agents --json: %{public}s", describe(*failure));
            done(Listing::failed());
            return;
        }
        const auto& output = std::get<ClaudeCLI::Output>(result);
        // A zero exit whose output doesn't decode falls through to the same failure as a nonzero
        // exit.
        if (output.status == 0) {
            if (std::optional<QList<ClaudeAgentRecord>> records = ClaudeAgentRecord::decodeList(output.standardOutput)) {
                done(Listing::of(std::move(*records)));
                return;
            }
        }
        log().error("claude agents --json failed (%d): %{public}s", output.status, output.standardError);
        done(Listing::failed());
    });
}

bool ClaudeSessionWatcher::folderExists() const
{
    return isFolder(folder_);
}

// At most one of the two watches is held at a time. Nothing can also be the answer while running,
// when neither watch could be made.
ClaudeSessionWatcher::Watching ClaudeSessionWatcher::watching() const
{
    if (stream_)
        return Watching::Folder;
    return parentSource_ ? Watching::Parent : Watching::Nothing;
}

QList<qint32> ClaudeSessionWatcher::watchedProcesses() const
{
    QList<qint32> pids;
    for (const auto& entry : exitSources_)
        pids.append(entry.first);
    return pids;
}

void ClaudeSessionWatcher::start()
{
    if (isRunning_)
        return;
    isRunning_ = true;
    tearDownSources();
    // The watch is set up before the first listing, so a session that appears while the listing
    // runs still brings another refresh.
    if (!folderExists() || !startStream())
        waitForFolder();
    refresh();
}

void ClaudeSessionWatcher::stop()
{
    if (!isRunning_)
        return;
    isRunning_ = false;
    // A listing still under way can't be called back; its answer carries the old number and listed
    // drops it. That is why isListing_ can be cleared here, leaving the next start free to list at
    // once.
    ++generation_;
    tearDownSources();
    pendingRefresh_.cancel();
    isListing_ = false;
    needsAnotherListing_ = false;
    exitSources_.clear();
    setRecords({});
    // Makes the next run report its first listing even when it is empty and so equal to the
    // cleared records.
    hasReported_ = false;
}

void ClaudeSessionWatcher::tearDownSources()
{
    stream_.reset();
    parentSource_.reset();
    watchedParent_.reset();
}

bool ClaudeSessionWatcher::startStream()
{
    QPointer<ClaudeSessionWatcher> self(this);
    FolderWatch::Pointer watch(new FolderWatch(folder_, FolderWatch::Mode::Contents, [self](const FolderWatch::Batch& batch) {
        if (self)
            self->handleEvents(batch.gone || batch.overflowed);
    }));
    // Checked before stream_ is set, so a watch that failed to start is never taken for a working
    // one.
    switch (watch->failure()) {
    case FolderWatch::Failure::CannotCreate:
        log().error("Can't watch %{public}s", folder_);
        return false;
    case FolderWatch::Failure::CannotStart:
        log().error("Can't start watching %{public}s", folder_);
        return false;
    case FolderWatch::Failure::None:
        break;
    }
    stream_ = std::move(watch);
    return true;
}

// With /home/u/.claude/sessions as the folder and .claude missing, this gives /home/u. The root
// ends the search even if it can't be read as a folder.
QString ClaudeSessionWatcher::nearestExistingParent() const
{
    QString candidate = parentOf(folder_);
    while (!isFolder(candidate) && candidate != QLatin1StringView("/"))
        candidate = parentOf(candidate);
    return candidate;
}

void ClaudeSessionWatcher::waitForFolder()
{
    // The folder may already exist here, when watching it has failed. Remembering that keeps the
    // check at the end from calling parentChanged, which would fail to watch it again and come
    // straight back here.
    const bool folderWasThere = folderExists();
    const QString parent = nearestExistingParent();
    QPointer<ClaudeSessionWatcher> self(this);
    FolderWatch::Pointer watch(new FolderWatch(parent, FolderWatch::Mode::Entries, [self](const FolderWatch::Batch& batch) {
        if (self)
            self->parentChanged(batch.gone);
    }));
    if (watch->failure() != FolderWatch::Failure::None) {
        log().error("Can't watch %{public}s", parent);
        return;
    }
    parentSource_ = std::move(watch);
    watchedParent_ = parent;
    log().debug("Waiting for %{public}s to appear in %{public}s", QFileInfo(folder_).fileName(), parent);
    // What appeared between the look at the path and the new watch would never be reported
    // (mkdir -p makes the folders one after the other).
    if ((!folderWasThere && folderExists()) || nearestExistingParent() != parent)
        parentChanged(false);
}

// A true rootChanged means the folder is gone or events were lost, so the watch itself is rebuilt
// as well as the list.
void ClaudeSessionWatcher::handleEvents(bool rootChanged)
{
    if (!isRunning_)
        return;
    if (!rootChanged) {
        scheduleRefresh();
        return;
    }
    // Queued so that the watch is replaced after the current callback has returned. The running
    // state is checked again inside, as stop may come in between.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isRunning_)
                return;
            tearDownSources();
            if (!folderExists() || !startStream())
                waitForFolder();
            scheduleRefresh();
        },
        Qt::QueuedConnection);
}

void ClaudeSessionWatcher::parentChanged(bool gone)
{
    if (!isRunning_)
        return;
    if (folderExists()) {
        tearDownSources();
        if (!folderExists() || !startStream())
            waitForFolder();
        scheduleRefresh();
        return;
    }
    // Other entries coming and going in the parent are ignored. If .claude appears in a watched
    // /home/u, the nearest parent becomes /home/u/.claude, and the watch moves down to it to wait
    // for sessions.
    if (!gone && watchedParent_ && nearestExistingParent() == *watchedParent_)
        return;
    tearDownSources();
    if (folderExists() && startStream())
        return;
    waitForFolder();
}

// The first event starts the delay and later ones don't extend it, so a steady run of events can't
// put off the refresh forever.
void ClaudeSessionWatcher::scheduleRefresh()
{
    if (!isRunning_ || pendingRefresh_.isPending())
        return;
    QPointer<ClaudeSessionWatcher> self(this);
    pendingRefresh_ = scheduler_.after(kDebounce, [self] {
        if (!self)
            return;
        // Cleared before refreshing, so that events from here on can schedule the next one.
        self->pendingRefresh_ = TaskHandle();
        self->refresh();
    });
}

void ClaudeSessionWatcher::refresh()
{
    if (!isRunning_)
        return;
    // One listing runs at a time. Three calls during a listing set the same flag and lead to a
    // single further listing, which starts after the last of them and so sees what they were
    // about.
    if (isListing_) {
        needsAnotherListing_ = true;
        return;
    }
    isListing_ = true;
    needsAnotherListing_ = false;
    list(generation_);
}

void ClaudeSessionWatcher::list(qint64 generation)
{
    QPointer<ClaudeSessionWatcher> self(this);
    list_(this, [self, generation](const Listing& listing) {
        if (self)
            self->listed(generation, listing);
    });
}

void ClaudeSessionWatcher::listed(qint64 generation, const Listing& listing)
{
    if (generation != generation_)
        return;
    applyListing(listing);
    // The report may have stopped (and restarted) the watcher.
    if (generation != generation_)
        return;
    if (needsAnotherListing_) {
        needsAnotherListing_ = false;
        list(generation);
        return;
    }
    isListing_ = false;
}

void ClaudeSessionWatcher::applyListing(const Listing& listing)
{
    switch (listing.kind) {
    case Listing::Kind::Sessions:
        setAvailable(true);
        publish(listing.sessions);
        break;
    case Listing::Kind::NotInstalled:
        setAvailable(false);
        publish({});
        break;
    case Listing::Kind::Failed:
        // A failure still counts as installed. The last records stay, and only a run that has
        // reported nothing yet publishes, so that its listener gets a first answer.
        setAvailable(true);
        if (!hasReported_)
            publish(records_);
        break;
    }
}

void ClaudeSessionWatcher::publish(const QList<ClaudeAgentRecord>& records)
{
    const QList<ClaudeAgentRecord> alive = syncExitSources(records);
    // An unchanged list is reported once per run and then kept quiet.
    if (hasReported_ && alive == records_)
        return;
    hasReported_ = true;
    setRecords(alive);
    onChange_(alive);
}

// Matches the exit watches to the listed pids: watches for pids no longer listed go, existing ones
// stay, and new pids get one. A record whose process can't be watched is left out, because its end
// would go unnoticed. The result keeps the order of the input.
QList<ClaudeAgentRecord> ClaudeSessionWatcher::syncExitSources(const QList<ClaudeAgentRecord>& records)
{
    QSet<qint32> pids;
    for (const ClaudeAgentRecord& record : records)
        pids.insert(record.pid);
    for (auto it = exitSources_.begin(); it != exitSources_.end();)
        it = pids.contains(it->first) ? std::next(it) : exitSources_.erase(it);
    QPointer<ClaudeSessionWatcher> self(this);
    for (const qint32 pid : pids) {
        if (exitSources_.count(pid))
            continue;
        ProcessExitWatch::Pointer watch(new ProcessExitWatch(pid, [self](qint32 exited) {
            if (self)
                self->processExited(exited);
        }));
        if (watch->isWatching())
            exitSources_.emplace(pid, std::move(watch));
    }
    QList<ClaudeAgentRecord> alive;
    for (const ClaudeAgentRecord& record : records)
        if (exitSources_.count(record.pid))
            alive.append(record);
    return alive;
}

void ClaudeSessionWatcher::processExited(qint32 pid)
{
    // Erased first, so that a later listing with the same pid gets a fresh watch.
    exitSources_.erase(pid);
    if (!isRunning_)
        return;
    QList<ClaudeAgentRecord> remaining;
    for (const ClaudeAgentRecord& record : records_)
        if (record.pid != pid)
            remaining.append(record);
    // The process wasn't among the published records, so there is nothing to report.
    if (remaining.size() == records_.size())
        return;
    setRecords(remaining);
    onChange_(remaining);
    // The ended session is dropped at once, without waiting for the command; the listing that
    // follows corrects the rest.
    scheduleRefresh();
}

void ClaudeSessionWatcher::setRecords(const QList<ClaudeAgentRecord>& records)
{
    if (records == records_)
        return;
    // Stored before the signal, so that a directly connected slot reads the new list.
    records_ = records;
    Q_EMIT recordsChanged();
}

void ClaudeSessionWatcher::setAvailable(bool available)
{
    if (available == isAvailable_)
        return;
    isAvailable_ = available;
    Q_EMIT isAvailableChanged();
}

} // namespace tavik
