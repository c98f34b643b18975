/*
 * Routes each line from the socket server by its event name, and keeps two kinds of open
 * connections: permission requests waiting for answer(), and listeners waiting for a command
 * through send(). Returning no bytes from a handler leaves the client waiting; returning bytes
 * answers it at once. Commands for a process whose listeners are all busy queue up per process ID,
 * and each later listen message takes one from the front. When a connection closes, its listener
 * or held request is dropped and the owner is told of the change.
 */
#include "claude/link/ClaudeHookServer.h"

#include "app/core/Log.h"
#include "claude/link/ProcessParents.h"

#include <QFileInfo>
#include <QPointer>

namespace tavik {

namespace {

const Logger& log()
{
    static const Logger logger = makeLogger("claude-code");
    return logger;
}

const QByteArray kEmpty = QByteArrayLiteral("{}");

QByteArray replyWith(const ClaudeModCommand& command)
{
    return ClaudeHookReply{command.toJSON()}.encode();
}

} // namespace

QString ClaudeHookServer::socketPath()
{
    const QString fromEnvironment = qEnvironmentVariable("NOTCH_CLAUDE_SOCKET");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QFileInfo(ActivitySocketServer::defaultPath()).path() + QStringLiteral("/claude.sock");
}

ClaudeHookServer::ClaudeHookServer(std::unique_ptr<ActivitySocketServer> server, std::function<QDateTime()> now, QObject* parent)
    : QObject(parent)
    , server_(std::move(server))
    , now_(now ? std::move(now) : [] { return QDateTime::currentDateTimeUtc(); })
{
}

// The socket server goes with it, without calling back.
ClaudeHookServer::~ClaudeHookServer() = default;

void ClaudeHookServer::start()
{
    // The callbacks outlive this call, so they hold a guarded pointer that turns null when this
    // object is destroyed. They are installed before the server starts, so that the first line
    // already finds its handler.
    QPointer<ClaudeHookServer> self(this);
    server_->setOnRequest([self](const QByteArray& line, ConnectionID connection) -> std::optional<QByteArray> {
        if (!self)
            return kEmpty;
        return self->handleLine(line, connection);
    });
    server_->setOnDisconnect([self](ConnectionID connection) {
        if (self)
            self->connectionClosed(connection);
    });
    server_->start();
}

std::optional<QByteArray> ClaudeHookServer::handleLine(const QByteArray& line, ConnectionID connection)
{
    const std::optional<ClaudeHookMessage> message = ClaudeHookMessage::decode(line);
    if (!message) {
        log().error("A hook sent a line that isn't a ClaudeHookMessage; ignoring it");
        return kEmpty;
    }
    const std::optional<QString> event = message->eventName();
    if (event == QLatin1StringView("TavikListen"))
        return handleListen(*message, connection);

    // Listen messages have returned above, so they don't move this date. The signal is sent only
    // when the date differs from the last one.
    if (const QDateTime now = now_(); now != lastEventAt_) {
        lastEventAt_ = now;
        Q_EMIT lastEventAtChanged();
    }
    if (event == QLatin1StringView("PermissionRequest")) {
        // Held before the owner hears of it, so that it may answer at once.
        heldRequests_.insert(connection);
        // Calls a copy, since the owner may replace the handler from inside the call, which would
        // destroy the function being run.
        const EventHandler handler = onEvent_;
        handler(*message, connection);
        return std::nullopt;
    }
    const EventHandler handler = onEvent_;
    handler(*message, std::nullopt);
    return kEmpty;
}

bool ClaudeHookServer::mayListenFor(qint32 pid, ConnectionID connection) const
{
    // Commands carry the user's replies: only the process itself, or a helper it started, gets
    // them.
    const std::optional<qint64> peer = server_->peerProcess(connection);
    // The peer's process ID comes from the socket server, not from the message, and is matched
    // against the claimed one: equal, or a descendant of it. Zero and negative IDs are turned down
    // before the process lookup.
    if (peer && pid > 0 && isSelfOrAncestor(pid_t(pid), pid_t(*peer)))
        return true;
    log().error("Process %ld claimed to listen for Claude Code process %d; refused", peer.value_or(0), pid);
    return false;
}

std::optional<QByteArray> ClaudeHookServer::handleListen(const ClaudeHookMessage& message, ConnectionID connection)
{
    // wantsCommands_ is asked before mayListenFor(), so a process the owner doesn't want is turned
    // away without the refusal being logged.
    if (message.pid && wantsCommands_(*message.pid) && mayListenFor(*message.pid, connection)) {
        const qint32 pid = *message.pid;
        const auto earlier = listeners_.find(connection);
        const std::optional<qint32> earlierPID = earlier == listeners_.end() ? std::nullopt : std::optional(earlier->second.pid);
        listeners_[connection] = Listener{pid, true};
        if (!earlierPID) {
            log().info("The mod of Claude Code process %d is listening", pid);
            updateListeners(std::nullopt);
        } else if (*earlierPID != pid) {
            // The same connection now speaks for another process.
            updateListeners(*earlierPID);
        }
        // Looked up only now, because updateListeners() can erase queues and run owner code that
        // sends commands or closes connections; iterators from before it could be stale.
        const auto queued = queuedCommands_.find(pid);
        // The owner may have changed things from inside onListenersChange.
        const auto listener = listeners_.find(connection);
        if (queued != queuedCommands_.end() && !queued->second.empty() && listener != listeners_.end()) {
            // One listen message carries one command. With two queued, the first goes out now and
            // the second waits for the next listen message.
            const ClaudeModCommand command = queued->second.front();
            queued->second.erase(queued->second.begin());
            if (queued->second.empty())
                queuedCommands_.erase(queued);
            listener->second.isWaiting = false;
            return replyWith(command);
        }
        return std::nullopt;
    }
    // A refused listen message also ends an earlier accepted one on the same connection.
    if (const auto it = listeners_.find(connection); it != listeners_.end()) {
        const qint32 departed = it->second.pid;
        listeners_.erase(it);
        updateListeners(departed);
    }
    return kEmpty;
}

// Recomputes the set of listening processes from listeners_, so call it after each change there.
// The queue of a departed process is dropped only when no other connection still listens for it;
// two connections for one process count once, so losing one of them signals nothing.
void ClaudeHookServer::updateListeners(std::optional<qint32> departed)
{
    QSet<qint32> pids;
    for (const auto& [connection, listener] : listeners_)
        pids.insert(listener.pid);
    if (departed && !pids.contains(*departed))
        queuedCommands_.erase(*departed);
    if (pids == listeningPIDs_)
        return;
    listeningPIDs_ = pids;
    Q_EMIT listeningPIDsChanged();
    const std::function<void()> handler = onListenersChange_;
    handler();
}

bool ClaudeHookServer::send(const ClaudeModCommand& command, qint32 pid)
{
    std::optional<ConnectionID> newestWaiting;
    bool anyListener = false;
    for (const auto& [connection, listener] : listeners_) {
        if (listener.pid != pid)
            continue;
        anyListener = true;
        if (listener.isWaiting)
            newestWaiting = connection; // ids grow: the last one met is the newest
    }
    if (!anyListener)
        return false;
    // The flag is cleared before replying, so a second command sent right after it goes to another
    // waiting listener or into the queue.
    if (newestWaiting) {
        listeners_[*newestWaiting].isWaiting = false;
        return server_->reply(replyWith(command), *newestWaiting);
    }
    // True here means accepted, not delivered: the command goes out with this process's next
    // listen message, or is dropped if its last listener leaves first.
    queuedCommands_[pid].push_back(command);
    return true;
}

bool ClaudeHookServer::answer(ConnectionID connection, const std::optional<JSONValue>& output)
{
    // Erasing first makes the answer single-use: a second call for the same connection finds
    // nothing and returns false.
    if (!heldRequests_.erase(connection))
        return false;
    return server_->reply(ClaudeHookReply{output}.encode(), connection);
}

void ClaudeHookServer::connectionClosed(ConnectionID connection)
{
    if (const auto it = listeners_.find(connection); it != listeners_.end()) {
        const qint32 departed = it->second.pid;
        listeners_.erase(it);
        updateListeners(departed);
        return;
    }
    // An answered request is no longer in the set, so the owner hears only of requests that closed
    // unanswered.
    if (heldRequests_.erase(connection)) {
        const std::function<void(ConnectionID)> handler = onRequestClosed_;
        handler(connection);
    }
}

} // namespace tavik
