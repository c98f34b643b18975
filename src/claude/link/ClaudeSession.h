/*
 * Plain value types that hold what is known of one session: its process, its state, a request it
 * may be waiting on and the terminal it runs in. Nothing here updates itself; whoever fills a
 * ClaudeSession keeps its fields consistent, since state, request and waitingFor are set
 * independently.
 */
#pragma once

#include "claude/link/ClaudeContextUse.h"
#include "claude/link/ClaudeRequest.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>

namespace tavik {

// Where a session's terminal runs.
struct ClaudeHost {
    std::optional<QString> bundleID; // the freedesktop application id of the terminal
    std::optional<QString> appName;
    std::optional<qint32> appPID;
    std::optional<QString> tty;
    std::optional<QString> tmuxPane;

    // An absent optional differs from one that holds an empty string, so the two make hosts
    // unequal.
    friend bool operator==(const ClaudeHost&, const ClaudeHost&) = default;
};

// One Claude Code session as the notch shows it; identified by `pid`.
struct ClaudeSession {
    // States without data still need their own equality, because comparing the State variant
    // compares the alternatives it holds.
    struct Working {
        friend bool operator==(const Working&, const Working&) = default;
    };
    struct NeedsInput {
        friend bool operator==(const NeedsInput&, const NeedsInput&) = default;
    };
    struct Done {
        friend bool operator==(const Done&, const Done&) = default;
    };
    struct Idle {
        friend bool operator==(const Idle&, const Idle&) = default;
    };
    struct Failed {
        QString message;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    using State = std::variant<Working, NeedsInput, Done, Idle, Failed>;

    // Both counts start at zero, so a fraction needs a check of total first.
    struct TaskProgress {
        qint64 completed = 0;
        qint64 total = 0;
        friend bool operator==(const TaskProgress&, const TaskProgress&) = default;
    };

    qint32 pid = 0;
    QString sessionID;
    QString cwd;
    QString title;
    QString kind;
    State state = Idle{};
    QDateTime since;
    std::optional<QDateTime> turnStartedAt;
    std::optional<QString> activity;
    std::optional<ClaudeRequest> request;
    std::optional<QString> waitingFor;
    qint64 subagentCount = 0;
    std::optional<TaskProgress> tasks;
    std::optional<QString> lastMessage;
    qint64 backgroundCount = 0;
    bool isUnseen = false;
    bool hasHooks = false;
    std::optional<ClaudeHost> host;
    std::optional<ClaudeContextUse> context;
    bool takesCommands = false;

    qint32 identity() const { return pid; }

    // Compares every field, so a change in since alone makes two sessions with the same pid
    // unequal.
    friend bool operator==(const ClaudeSession&, const ClaudeSession&) = default;
};

} // namespace tavik
