#pragma once

#include "claude/link/json/JSONValue.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace tavik {

// What a tool that wants to run would do.
struct ClaudePermission {
    struct DiffStat {
        qint64 added = 0;
        qint64 removed = 0;
        friend bool operator==(const DiffStat&, const DiffStat&) = default;
    };

    QString tool;
    QString summary;
    std::optional<QString> detail;
    std::optional<DiffStat> diff;
    std::optional<QString> rule; // as the always-allow button shows it

    friend bool operator==(const ClaudePermission&, const ClaudePermission&) = default;
};

// One question the assistant asks the user.
struct ClaudeQuestion {
    struct Option {
        QString label; // shown, and sent back as the answer
        std::optional<QString> description;
        friend bool operator==(const Option&, const Option&) = default;
    };

    QString question;
    std::optional<QString> header;
    std::vector<Option> options;
    bool allowsMultiple = false;

    friend bool operator==(const ClaudeQuestion&, const ClaudeQuestion&) = default;
};

// A request a hook holds open until the user answers; identified by `id`, the held connection.
struct ClaudeRequest {
    struct Plan {
        friend bool operator==(const Plan&, const Plan&) = default;
    };
    using Kind = std::variant<ClaudePermission, std::vector<ClaudeQuestion>, Plan>;

    qint64 id = 0;
    Kind kind = Plan{};
    JSONValue toolInput = JSONValue(JSONValue::Object{});
    std::vector<JSONValue> alwaysAllowRules;

    qint64 identity() const { return id; }

    friend bool operator==(const ClaudeRequest&, const ClaudeRequest&) = default;
};

// The user's answer to a request.
struct ClaudeAnswer {
    struct Choose {
        std::map<QString, QStringList> labels; // question text -> chosen labels, in order
        friend bool operator==(const Choose&, const Choose&) = default;
    };
    struct Allow {
        friend bool operator==(const Allow&, const Allow&) = default;
    };
    struct AlwaysAllow {
        friend bool operator==(const AlwaysAllow&, const AlwaysAllow&) = default;
    };
    struct Deny {
        friend bool operator==(const Deny&, const Deny&) = default;
    };
    using Value = std::variant<Choose, Allow, AlwaysAllow, Deny>;

    Value value = Deny{};

    friend bool operator==(const ClaudeAnswer&, const ClaudeAnswer&) = default;
};

} // namespace tavik
