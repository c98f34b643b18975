#pragma once

#include "claude/link/json/JSONValue.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <variant>

namespace tavik {

// One line from a hook client: the hook's input and what the client tells about its process.
struct ClaudeHookMessage {
    JSONValue payload;
    std::optional<qint32> pid; // the Claude Code process
    std::optional<QString> entrypoint;
    std::optional<QString> terminal;
    std::optional<QString> tmuxPane;
    bool remoteControl = false;
    double sentAt = 0; // seconds since 1970

    // Nothing for a line without `payload`, `remoteControl` or `sentAt`, or with a value of the
    // wrong type; other keys are ignored.
    static std::optional<ClaudeHookMessage> decode(QByteArrayView line);
    QByteArray encode() const;

    // The payload's "hook_event_name" and "session_id", when it is an object and they are texts.
    std::optional<QString> eventName() const;
    std::optional<QString> sessionID() const;

    friend bool operator==(const ClaudeHookMessage&, const ClaudeHookMessage&) = default;
};

// The one answer line to a hook client: "{}" without output, else {"output": …}.
struct ClaudeHookReply {
    std::optional<JSONValue> output;

    // "/" is not escaped; a reply that cannot be encoded is the empty object.
    QByteArray encode() const;
    static std::optional<ClaudeHookReply> decode(QByteArrayView line);

    friend bool operator==(const ClaudeHookReply&, const ClaudeHookReply&) = default;
};

// A command for the mod inside a Claude Code process.
struct ClaudeModCommand {
    struct Reply {
        QString text;
        friend bool operator==(const Reply&, const Reply&) = default;
    };
    struct Stop {
        friend bool operator==(const Stop&, const Stop&) = default;
    };
    std::variant<Reply, Stop> value;

    static ClaudeModCommand reply(QString text) { return {Reply{std::move(text)}}; }
    static ClaudeModCommand stop() { return {Stop{}}; }
    JSONValue toJSON() const;

    friend bool operator==(const ClaudeModCommand&, const ClaudeModCommand&) = default;
};

} // namespace tavik
