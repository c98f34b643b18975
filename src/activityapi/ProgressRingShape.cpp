/*
 * Paints a gauge as two strokes on one circle, the track first so that the arc lies over it. The
 * setters keep the raw value and ask for a repaint; clamping waits until drawing, so the property
 * reads back what was set.
 */
#include "activityapi/ProgressRingShape.h"

#include <QPainter>

#include <cmath>

namespace tavik {

ProgressRingShape::ProgressRingShape(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ProgressRingShape::setProgress(double progress)
{
    // NaN never equals itself, so without the second test setting it again would signal and
    // repaint each time.
    if (progress_ == progress || (std::isnan(progress) && std::isnan(progress_)))
        return;
    progress_ = progress;
    Q_EMIT progressChanged();
    update();
}

void ProgressRingShape::setColor(const QColor& color)
{
    if (color_ == color)
        return;
    color_ = color;
    Q_EMIT colorChanged();
    update();
}

double ProgressRingShape::drawnProgress() const
{
    // Negated so that NaN gives 0 as well.
    if (!(progress_ > 0))
        return 0;
    return std::min(progress_, 1.0);
}

void ProgressRingShape::paint(QPainter* painter)
{
    const qreal side = std::min(width(), height());
    if (side <= kLineWidth)
        return;
    // The strokes lie inside the item: the circle runs through the middle of the line.
    const QRectF circle(QPointF((width() - side) / 2 + kLineWidth / 2, (height() - side) / 2 + kLineWidth / 2),
        QSizeF(side - kLineWidth, side - kLineWidth));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);

    QPen track(QColor::fromRgbF(1, 1, 1, float(kTrackOpacity)), kLineWidth, Qt::SolidLine, Qt::FlatCap);
    painter->setPen(track);
    painter->drawEllipse(circle);

    const double p = drawnProgress();
    if (p <= 0)
        return;
    QPen arc(color_, kLineWidth, Qt::SolidLine, Qt::RoundCap);
    painter->setPen(arc);
    // A full ring is drawn as a closed circle. Below that, a progress of 0.25 spans 0.25 * 360 *
    // 16 = 1440 units, negated to run clockwise.
    if (p >= 1) {
        painter->drawEllipse(circle);
        return;
    }
    // Qt's angles run counter-clockwise from three o'clock in sixteenths of a degree.
    painter->drawArc(circle, 90 * 16, -int(std::lround(p * 360 * 16)));
}

} // namespace tavik
