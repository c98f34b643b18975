#pragma once

#include "activityapi/ActivitySocketServer.h"
#include "claude/link/ClaudeHookMessage.h"

#include <QDateTime>
#include <QObject>
#include <QSet>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tavik {

// The app's end of the Claude Code hooks, on a socket server of its own: passes hook events on,
// holds permission requests until they are answered, and hands commands to the mods of Claude
// Code processes that listen for them. Main thread only.
class ClaudeHookServer final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QDateTime lastEventAt READ lastEventAt NOTIFY lastEventAtChanged)
    Q_PROPERTY(QSet<qint32> listeningPIDs READ listeningPIDs NOTIFY listeningPIDsChanged)

public:
    using ConnectionID = ActivitySocketServer::ClientID;
    using EventHandler = std::function<void(const ClaudeHookMessage&, std::optional<ConnectionID> held)>;

    static constexpr int kMaxClients = 64;

    struct Listener {
        qint32 pid = 0;
        bool isWaiting = false; // its listen message is held and can carry a command now
        friend bool operator==(const Listener&, const Listener&) = default;
    };

    // "NOTCH_CLAUDE_SOCKET" when set and not empty, else "claude.sock" beside the activity
    // socket.
    static QString socketPath();

    explicit ClaudeHookServer(std::unique_ptr<ActivitySocketServer> server, std::function<QDateTime()> now = {},
        QObject* parent = nullptr);
    ~ClaudeHookServer() override;

    // Installs the handlers and starts listening. The owner stops the socket server itself.
    void start();
    ActivitySocketServer& server() { return *server_; }

    // Answers a held permission request; false when it is not held (answered, or its client gone).
    bool answer(ConnectionID connection, const std::optional<JSONValue>& output);
    // False when no mod of that process listens.
    bool send(const ClaudeModCommand& command, qint32 pid);

    void setOnEvent(EventHandler handler) { onEvent_ = std::move(handler); }
    void setOnRequestClosed(std::function<void(ConnectionID)> handler) { onRequestClosed_ = std::move(handler); }
    void setOnListenersChange(std::function<void()> handler) { onListenersChange_ = std::move(handler); }
    void setWantsCommands(std::function<bool(qint32 pid)> handler) { wantsCommands_ = std::move(handler); }

    const QDateTime& lastEventAt() const { return lastEventAt_; }
    const QSet<qint32>& listeningPIDs() const { return listeningPIDs_; }
    const std::set<ConnectionID>& heldRequests() const { return heldRequests_; }
    const std::map<ConnectionID, Listener>& listeners() const { return listeners_; }
    const std::map<qint32, std::vector<ClaudeModCommand>>& queuedCommands() const { return queuedCommands_; }

Q_SIGNALS:
    void lastEventAtChanged();
    void listeningPIDsChanged();

private:
    std::optional<QByteArray> handleLine(const QByteArray& line, ConnectionID connection);
    std::optional<QByteArray> handleListen(const ClaudeHookMessage& message, ConnectionID connection);
    bool mayListenFor(qint32 pid, ConnectionID connection) const;
    void updateListeners(std::optional<qint32> departed);
    void connectionClosed(ConnectionID connection);

    std::unique_ptr<ActivitySocketServer> server_;
    std::function<QDateTime()> now_;
    EventHandler onEvent_ = [](const ClaudeHookMessage&, std::optional<ConnectionID>) {};
    std::function<void(ConnectionID)> onRequestClosed_ = [](ConnectionID) {};
    std::function<void()> onListenersChange_ = [] {};
    std::function<bool(qint32)> wantsCommands_ = [](qint32) { return true; };
    QDateTime lastEventAt_;
    std::set<ConnectionID> heldRequests_;
    QSet<qint32> listeningPIDs_;
    std::map<ConnectionID, Listener> listeners_;
    std::map<qint32, std::vector<ClaudeModCommand>> queuedCommands_;
};

} // namespace tavik
