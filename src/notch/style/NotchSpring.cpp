#include "NotchSpring.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tavik {

namespace {

constexpr qreal kCritical = 1e-6;

} // namespace

qreal NotchSpring::omega() const
{
    const qreal r = std::isfinite(response) ? std::max(response, kQtStep) : kQtStep;
    return 2 * std::numbers::pi / r;
}

qreal NotchSpring::zeta() const
{
    return std::isfinite(dampingFraction) ? std::max(dampingFraction, 0.0) : 1.0;
}

qreal NotchSpring::progress(qreal t) const
{
    if (!(t > 0))
        return 0;
    const qreal w = omega();
    const qreal z = zeta();
    if (std::abs(z - 1) < kCritical)
        return 1 - std::exp(-w * t) * (1 + w * t);
    if (z < 1) {
        const qreal wd = w * std::sqrt(1 - z * z);
        return 1 - std::exp(-z * w * t) * (std::cos(wd * t) + z * w / wd * std::sin(wd * t));
    }
    const qreal s = std::sqrt(z * z - 1);
    const qreal r1 = -w * (z - s);
    const qreal r2 = -w * (z + s);
    return 1 + (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r1 - r2);
}

qreal NotchSpring::settleTime(qreal tolerance) const
{
    const qreal w = omega();
    const qreal z = zeta();
    if (z == 0 || !(tolerance > 0))
        return std::numeric_limits<qreal>::infinity();
    // The slowest mode bounds how long it can take; scan up to well past that.
    const qreal decay = z <= 1 ? z * w : w * (z - std::sqrt(z * z - 1));
    const qreal horizon = (std::log(1 / tolerance) + 6) / decay;
    const qreal dt = 1e-4;
    qreal last = 0;
    for (qreal t = 0; t <= horizon; t += dt)
        if (std::abs(1 - progress(t)) > tolerance)
            last = t;
    // Refine the last crossing between last and last + dt.
    qreal lo = last, hi = last + dt;
    for (int i = 0; i < 30; ++i) {
        const qreal mid = (lo + hi) / 2;
        (std::abs(1 - progress(mid)) > tolerance ? lo : hi) = mid;
    }
    return hi;
}

qreal NotchSpring::qtDamping() const
{
    // The discrete step's determinant is 1 − damping: match it to the continuous decay.
    return 1 - std::exp(-2 * zeta() * omega() * kQtStep);
}

qreal NotchSpring::qtSpring() const
{
    // The trace 2 − h·spring − damping matches the sum of the continuous poles over one step.
    const qreal w = omega();
    const qreal z = zeta();
    const qreal h = kQtStep;
    qreal sum;
    if (std::abs(z - 1) < kCritical)
        sum = 2 * std::exp(-w * h);
    else if (z < 1)
        sum = 2 * std::exp(-z * w * h) * std::cos(w * std::sqrt(1 - z * z) * h);
    else
        sum = 2 * std::exp(-z * w * h) * std::cosh(w * std::sqrt(z * z - 1) * h);
    return (2 - qtDamping() - sum) / h;
}

} // namespace tavik
