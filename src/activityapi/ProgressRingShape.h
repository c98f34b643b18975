#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavik {

// A circular gauge: a faint full track and, over it, an arc from the top running clockwise
// for the progress (held to 0...1 for drawing), both 3 px wide and centred in the item.
class ProgressRingShape : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    static constexpr qreal kLineWidth = 3;
    static constexpr qreal kTrackOpacity = 0.2;

    explicit ProgressRingShape(QQuickItem* parent = nullptr);

    double progress() const { return progress_; }
    void setProgress(double progress);
    const QColor& color() const { return color_; }
    void setColor(const QColor& color);

    // The progress as drawn.
    double drawnProgress() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void progressChanged();
    void colorChanged();

private:
    double progress_ = 0;
    QColor color_ = Qt::white;
};

} // namespace tavik
