#pragma once

#include "app/core/EnumStrings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <variant>

namespace tavik {

// A failure reported to an activity-socket client; its description is the message itself.
struct ActivityAPIError {
    QString message;

    const QString& description() const { return message; }
    bool operator==(const ActivityAPIError&) const = default;
};

// One request line of the activity socket: a JSON object.
struct ActivityRequest {
    enum class Action { Start, Update, End, Alert };
    enum class Priority { Normal, High };

    Action action = Action::Start;
    std::optional<QString> id;
    std::optional<QString> title;
    std::optional<QString> subtitle;
    std::optional<QString> icon;
    std::optional<QString> tint;
    std::optional<double> progress;
    std::optional<QString> value;
    std::optional<bool> timer;
    std::optional<Priority> priority;
    std::optional<double> ttl;
    std::optional<bool> hold;

    bool operator==(const ActivityRequest&) const = default;

    // Reads the keys in the order above and stops at the first that fails, so a client hears
    // of one problem per line. Missing and null optional keys are absent; other keys are
    // ignored. The messages are the ones clients are documented to get.
    static std::variant<ActivityRequest, ActivityAPIError> decode(QByteArrayView line);
    // The request as a client writes it: absent keys are left out.
    QByteArray encode() const;
};

template <> struct EnumStrings<ActivityRequest::Action> {
    static constexpr std::array table{
        std::pair{ActivityRequest::Action::Start, "start"},
        std::pair{ActivityRequest::Action::Update, "update"},
        std::pair{ActivityRequest::Action::End, "end"},
        std::pair{ActivityRequest::Action::Alert, "alert"},
    };
};

template <> struct EnumStrings<ActivityRequest::Priority> {
    static constexpr std::array table{
        std::pair{ActivityRequest::Priority::Normal, "normal"},
        std::pair{ActivityRequest::Priority::High, "high"},
    };
};

} // namespace tavik
