#include "activityapi/ElapsedTimeSchedule.h"

#include <cmath>
#include <limits>

namespace tavik {

using namespace std::chrono_literals;

MonoTime ElapsedTimeSchedule::next(MonoTime previous) const
{
    const Duration elapsed = previous - start;
    const Duration step = elapsed < 59s ? Duration(1s) : Duration(60s);
    // Floor division, so a date before the start still lands on the start.
    auto whole = elapsed.count() / step.count();
    if (elapsed.count() % step.count() != 0 && elapsed.count() < 0)
        --whole;
    return start + (whole + 1) * step;
}

QString ElapsedTimeSchedule::text(double seconds)
{
    // NaN and values below a second read as no time; huge ones are held to a 64-bit count.
    const double cut = std::trunc(seconds);
    if (!(cut >= 1))
        return QStringLiteral("0s");
    const qint64 s = cut >= 9.2e18 ? std::numeric_limits<qint64>::max() : qint64(cut);
    if (s < 60)
        return QString::number(s) + u's';
    if (s < 3600)
        return QString::number(s / 60) + u'm';
    return QString::number(s / 3600) + QStringLiteral("h ") + QString::number(s % 3600 / 60) + u'm';
}

} // namespace tavik
