#include "claude/link/ClaudeContextUse.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavik {

namespace {

// Toward zero, bounded to the 64-bit range (a double can exceed it).
qint64 wholeTowardZero(double d)
{
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (d >= limit)
        return std::numeric_limits<qint64>::max();
    if (d <= -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(d));
}

std::optional<qint64> finiteWhole(const JSONValue* v)
{
    const std::optional<double> d = v ? v->toNumber() : std::nullopt;
    if (!d || !std::isfinite(*d))
        return std::nullopt;
    return wholeTowardZero(*d);
}

} // namespace

std::optional<ClaudeContextUse> ClaudeContextUse::fromJSON(const JSONValue* value)
{
    if (!value || !value->object())
        return std::nullopt;
    const JSONValue* percent = value->member(QStringLiteral("percent"));
    const std::optional<double> p = percent ? percent->toNumber() : std::nullopt;
    if (!p || !std::isfinite(*p))
        return std::nullopt;
    ClaudeContextUse use;
    // std::round takes halves away from zero; clamping first keeps the cast defined.
    use.percent = qint64(std::round(std::clamp(*p, -1.0, 101.0)));
    use.percent = std::clamp<qint64>(use.percent, 0, 100);
    use.tokens = finiteWhole(value->member(QStringLiteral("tokens")));
    use.window = finiteWhole(value->member(QStringLiteral("window")));
    return use;
}

} // namespace tavik
