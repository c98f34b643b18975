#pragma once

#include "app/core/Scheduler.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavik {

// What a local program shows in the notch: one per running activity and one per alert, shared
// by every view that shows it, so a change shows in the wings and a showing peek at once. A
// property notifies only when its value really changes. Main thread only.
class ExternalActivityContent final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the activity socket.")
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(bool hasSubtitle READ hasSubtitle NOTIFY subtitleChanged)
    Q_PROPERTY(QString subtitle READ subtitleText NOTIFY subtitleChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY symbolChanged)
    Q_PROPERTY(QColor tint READ tint NOTIFY tintChanged)
    Q_PROPERTY(tavik::ExternalActivityContent::TrailingKind trailingKind READ trailingKind NOTIFY trailingChanged)
    // The payloads of the progress and value kinds; 0 and empty for the other kinds.
    Q_PROPERTY(double progress READ progress NOTIFY trailingChanged)
    Q_PROPERTY(QString value READ value NOTIFY trailingChanged)
    Q_PROPERTY(QDateTime startedAt READ startedAt NOTIFY startedAtChanged)
    // The elapsed time of the timer kind, redrawn on its schedule; empty for the other kinds.
    Q_PROPERTY(QString timerText READ timerText NOTIFY timerTextChanged)
    // What a screen reader says for the wings.
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel NOTIFY accessibilityLabelChanged)

public:
    // What the right wing shows.
    enum class TrailingKind { Progress, Value, None, Timer };
    Q_ENUM(TrailingKind)

    struct Trailing {
        TrailingKind kind = TrailingKind::None;
        double progress = 0; // 0...1, for Progress
        QString value;       // for Value

        static Trailing none() { return {}; }
        static Trailing timer() { return {TrailingKind::Timer, 0, {}}; }
        static Trailing ofProgress(double p) { return {TrailingKind::Progress, p, {}}; }
        static Trailing ofValue(QString v) { return {TrailingKind::Value, 0, std::move(v)}; }

        // By kind and the kind's own payload.
        bool operator==(const Trailing& o) const
        {
            return kind == o.kind && (kind != TrailingKind::Progress || progress == o.progress)
                && (kind != TrailingKind::Value || value == o.value);
        }
    };

    struct Fields {
        QString title;
        std::optional<QString> subtitle;
        QString symbol;
        QColor tint;
        Trailing trailing;
    };

    // Starts now: `startedAt` is the given wall time, and a timer counts on the scheduler's
    // continuous clock, so setting the wall clock neither stops nor jumps it.
    ExternalActivityContent(Fields fields, Scheduler& scheduler, const QDateTime& startedAt, QObject* parent = nullptr);
    ~ExternalActivityContent() override;

    const QString& title() const { return title_; }
    const std::optional<QString>& subtitle() const { return subtitle_; }
    bool hasSubtitle() const { return subtitle_.has_value(); }
    QString subtitleText() const { return subtitle_.value_or(QString()); }
    const QString& symbol() const { return symbol_; }
    const QColor& tint() const { return tint_; }
    const Trailing& trailing() const { return trailing_; }
    TrailingKind trailingKind() const { return trailing_.kind; }
    double progress() const { return trailing_.kind == TrailingKind::Progress ? trailing_.progress : 0; }
    QString value() const { return trailing_.kind == TrailingKind::Value ? trailing_.value : QString(); }
    const QDateTime& startedAt() const { return startedAt_; }
    const QString& timerText() const { return timerText_; }
    const QString& accessibilityLabel() const { return accessibilityLabel_; }

    void setTitle(const QString& title);
    void setSubtitle(const std::optional<QString>& subtitle);
    void setSymbol(const QString& symbol);
    void setTint(const QColor& tint);
    void setTrailing(const Trailing& trailing);
    // Starts counting again from now.
    void restart(const QDateTime& startedAt);

    // The title, then the progress in whole percent (halves away from zero) or the value.
    static QString accessibilityLabelFor(const QString& title, const Trailing& trailing);

Q_SIGNALS:
    void titleChanged();
    void subtitleChanged();
    void symbolChanged();
    void tintChanged();
    void trailingChanged();
    void startedAtChanged();
    void timerTextChanged();
    void accessibilityLabelChanged();

private:
    // Redraws the timer and arms its next redraw; stops when the kind is no timer.
    void tick();
    void updateAccessibilityLabel();

    Scheduler& scheduler_;
    QString title_;
    std::optional<QString> subtitle_;
    QString symbol_;
    QColor tint_;
    Trailing trailing_;
    QDateTime startedAt_;
    MonoTime countsFrom_{};
    QString timerText_;
    QString accessibilityLabel_;
    ScopedTask nextTick_;
};

} // namespace tavik
