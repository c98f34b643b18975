#pragma once

#include "claude/link/ClaudeHookServer.h"

#include <functional>
#include <optional>
#include <vector>

namespace tavik::test {

// Stands in for the Claude Code module: installs the hook server's four callbacks and records
// what they are told.
class RecordingModule {
public:
    using ConnectionID = ClaudeHookServer::ConnectionID;
    struct Event {
        ClaudeHookMessage message;
        std::optional<ConnectionID> held;
    };

    explicit RecordingModule(ClaudeHookServer& server) : server_(server)
    {
        server.setOnEvent([this](const ClaudeHookMessage& m, std::optional<ConnectionID> held) {
            events.push_back({m, held});
            // As the module does while answering in the notch is off.
            if (held && answerAtOnce)
                answeredAtOnce = server_.answer(*held, std::nullopt);
        });
        server.setOnRequestClosed([this](ConnectionID id) { closed.push_back(id); });
        server.setOnListenersChange([this] { listenerChanges.push_back(server_.listeningPIDs()); });
        server.setWantsCommands([this](qint32 pid) { return wants(pid); });
    }

    std::vector<Event> events;
    std::vector<ConnectionID> closed;
    std::vector<QSet<qint32>> listenerChanges;
    std::function<bool(qint32)> wants = [](qint32) { return true; };
    bool answerAtOnce = false;
    bool answeredAtOnce = false;

private:
    ClaudeHookServer& server_;
};

} // namespace tavik::test
