/*
 * Keeps the state behind one shown activity and derives two texts from it: the accessibility label
 * from the title and trailing, and the timer text from the scheduler's clock. Setters store a
 * value before they signal, so a connected slot reads the new one. A change of title or trailing
 * then brings the label up to date, and a change of trailing also restarts or stops the timer. The
 * timer text keeps itself going: tick() writes it and books its own next run.
 */
#include "activityapi/ExternalActivityContent.h"

#include "activityapi/ElapsedTimeSchedule.h"

#include <cmath>

namespace tavik {

ExternalActivityContent::ExternalActivityContent(Fields fields, Scheduler& scheduler, const QDateTime& startedAt, QObject* parent)
    : QObject(parent)
    , scheduler_(scheduler)
    , title_(std::move(fields.title))
    , subtitle_(std::move(fields.subtitle))
    , symbol_(std::move(fields.symbol))
    , tint_(fields.tint)
    , trailing_(std::move(fields.trailing))
    , startedAt_(startedAt)
    , countsFrom_(scheduler.now())
{
    accessibilityLabel_ = accessibilityLabelFor(title_, trailing_);
    tick();
}

ExternalActivityContent::~ExternalActivityContent() = default;

void ExternalActivityContent::setTitle(const QString& title)
{
    if (title_ == title)
        return;
    title_ = title;
    Q_EMIT titleChanged();
    updateAccessibilityLabel();
}

void ExternalActivityContent::setSubtitle(const std::optional<QString>& subtitle)
{
    if (subtitle_ == subtitle)
        return;
    subtitle_ = subtitle;
    Q_EMIT subtitleChanged();
}

void ExternalActivityContent::setSymbol(const QString& symbol)
{
    if (symbol_ == symbol)
        return;
    symbol_ = symbol;
    Q_EMIT symbolChanged();
}

void ExternalActivityContent::setTint(const QColor& tint)
{
    if (tint_ == tint)
        return;
    tint_ = tint;
    Q_EMIT tintChanged();
}

// The start of the count is left alone, so a switch to the timer kind shows the time since
// construction or the last restart(), not since the switch.
void ExternalActivityContent::setTrailing(const Trailing& trailing)
{
    if (trailing_ == trailing)
        return;
    trailing_ = trailing;
    Q_EMIT trailingChanged();
    updateAccessibilityLabel();
    tick();
}

void ExternalActivityContent::restart(const QDateTime& startedAt)
{
    // Moved even when startedAt is unchanged, because the timer counts from here and not from the
    // wall time.
    countsFrom_ = scheduler_.now();
    if (startedAt_ != startedAt) {
        startedAt_ = startedAt;
        Q_EMIT startedAtChanged();
    }
    tick();
}

QString ExternalActivityContent::accessibilityLabelFor(const QString& title, const Trailing& trailing)
{
    // A progress of 0.125 gives 12.5 and so "13 percent". A timer adds nothing, so the label stays
    // the same from tick to tick.
    switch (trailing.kind) {
    case TrailingKind::Progress:
        // std::round takes halves away from zero.
        return title + QStringLiteral(", ") + QString::number(qint64(std::round(trailing.progress * 100)))
            + QStringLiteral(" percent");
    case TrailingKind::Value:
        return title + QStringLiteral(", ") + trailing.value;
    case TrailingKind::None:
    case TrailingKind::Timer:
        break;
    }
    return title;
}

void ExternalActivityContent::updateAccessibilityLabel()
{
    QString label = accessibilityLabelFor(title_, trailing_);
    if (label == accessibilityLabel_)
        return;
    accessibilityLabel_ = std::move(label);
    Q_EMIT accessibilityLabelChanged();
}

void ExternalActivityContent::tick()
{
    QString text;
    if (trailing_.kind == TrailingKind::Timer) {
        // One reading of the clock serves both the text and the delay, so the two agree.
        const MonoTime now = scheduler_.now();
        text = ElapsedTimeSchedule::text(durationToSeconds(now - countsFrom_));
        const MonoTime next = ElapsedTimeSchedule{countsFrom_}.next(now);
        // The task is this object's own and is cancelled with it.
        nextTick_ = scheduler_.after(next - now, [this] { tick(); });
    } else {
        nextTick_.cancel();
    }
    if (text != timerText_) {
        timerText_ = std::move(text);
        Q_EMIT timerTextChanged();
    }
}

} // namespace tavik
