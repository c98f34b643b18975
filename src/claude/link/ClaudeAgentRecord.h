#pragma once

#include "app/core/EnumStrings.h"
#include "claude/link/json/JSONValue.h"

#include <QByteArrayView>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

namespace tavik {

// One entry of the list that `claude agents --json` prints.
struct ClaudeAgentRecord {
    enum class Status { Busy, Waiting, Idle, Working, Blocked, Done, Failed, Stopped, Unknown };

    qint32 pid = 0;
    QString cwd;
    QString kind; // "interactive", "background" or another
    double startedAt = 0; // milliseconds since 1970
    QString sessionId;
    std::optional<QString> name;
    Status status = Status::Unknown;
    std::optional<QString> waitingFor;

    // Nothing when a required member is missing or of another type (the reason goes to
    // `error`); an unknown status text is Unknown.
    static std::optional<ClaudeAgentRecord> fromJSON(const JSONValue& value, QString* error = nullptr);
    // A whole listing: one element that does not decode fails the list.
    static std::optional<QList<ClaudeAgentRecord>> decodeList(QByteArrayView json, QString* error = nullptr);
    // Status texts are the case names; anything else is Unknown.
    static Status statusFromText(const QString& text);

    friend bool operator==(const ClaudeAgentRecord&, const ClaudeAgentRecord&) = default;
};

template <> struct EnumStrings<ClaudeAgentRecord::Status> {
    using S = ClaudeAgentRecord::Status;
    static constexpr std::array table{std::pair{S::Busy, "busy"}, std::pair{S::Waiting, "waiting"},
        std::pair{S::Idle, "idle"}, std::pair{S::Working, "working"}, std::pair{S::Blocked, "blocked"},
        std::pair{S::Done, "done"}, std::pair{S::Failed, "failed"}, std::pair{S::Stopped, "stopped"},
        std::pair{S::Unknown, "unknown"}};
};

inline size_t qHash(ClaudeAgentRecord::Status status, size_t seed = 0) { return qHash(toString(status), seed); }

} // namespace tavik

Q_DECLARE_METATYPE(tavik::ClaudeAgentRecord)
