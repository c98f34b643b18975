#pragma once

#include "claude/link/json/JSONValue.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace tavik {

// One usage limit of the user's plan; identified by `kind`.
struct ClaudePlanLimit {
    QString kind; // "five_hour", "seven_day", or another such as "spend_limit"
    double percentUsed = 0; // 0 and up; may exceed 100
    std::optional<QDateTime> resetsAt;

    // From one element of a usage message's "rate_limits"; nothing for malformed input.
    static std::optional<ClaudePlanLimit> fromJSON(const JSONValue& value);

    // The share (0 to 1) of the limit's window that has passed at `now`; only for the five-hour
    // and seven-day limits with a reset date.
    std::optional<double> windowElapsed(const QDateTime& now) const;

    QString identity() const { return kind; }

    friend bool operator==(const ClaudePlanLimit&, const ClaudePlanLimit&) = default;
};

// An ISO 8601 date-time that names its zone ("Z" or "+hh:mm"), optionally with fractional
// seconds. Qt's own reader would take a time without a zone as local time.
std::optional<QDateTime> parseZonedISODate(const QString& text);

} // namespace tavik
