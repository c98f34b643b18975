/*
 * Reads a plan limit from JSON and works out how much of its time window has passed. A limit
 * without a kind or a finite percentage is rejected, while a bad reset date costs only the date.
 */
#include "claude/link/ClaudePlanLimit.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tavik {

std::optional<QDateTime> parseZonedISODate(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{1,9})?(Z|[+-]\d{2}:\d{2})$)"));
    // The pattern settles the form, zone included; Qt then rejects impossible values such as month
    // 13.
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<ClaudePlanLimit> ClaudePlanLimit::fromJSON(const JSONValue& value)
{
    if (!value.object())
        return std::nullopt;
    const JSONValue* kind = value.member(QStringLiteral("kind"));
    if (!kind || !kind->string())
        return std::nullopt;
    const JSONValue* percent = value.member(QStringLiteral("percentUsed"));
    const std::optional<double> used = percent ? percent->toNumber() : std::nullopt;
    if (!used || !std::isfinite(*used))
        return std::nullopt;
    ClaudePlanLimit limit;
    limit.kind = *kind->string();
    // Negative use becomes 0, but values over 100 are kept.
    limit.percentUsed = std::max(*used, 0.0);
    if (const JSONValue* resets = value.member(QStringLiteral("resetsAt")); resets && resets->string())
        limit.resetsAt = parseZonedISODate(*resets->string());
    return limit;
}

std::optional<double> ClaudePlanLimit::windowElapsed(const QDateTime& now) const
{
    double window = 0;
    if (kind == QLatin1StringView("five_hour"))
        window = 18000;
    else if (kind == QLatin1StringView("seven_day"))
        window = 604800;
    else
        return std::nullopt;
    if (!resetsAt)
        return std::nullopt;
    // Counts back from the reset. For "five_hour" with 4500 seconds left, 1 - 4500 / 18000 gives
    // 0.75. A reset already past would give more than 1, and one further off than the window less
    // than 0; the clamp bounds both.
    const double remaining = double(now.msecsTo(*resetsAt)) / 1000.0;
    return std::clamp(1.0 - remaining / window, 0.0, 1.0);
}

} // namespace tavik
