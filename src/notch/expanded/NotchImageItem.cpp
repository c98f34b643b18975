/*
 * Paints an image stretched to the item's size, optionally recoloured and faded in from the top.
 * Each setter ignores an unchanged value and otherwise signals and schedules a repaint, where
 * paint combines all three.
 */
#include "notch/expanded/NotchImageItem.h"

#include <QLinearGradient>
#include <QPainter>

namespace tavik {

NotchImageItem::NotchImageItem(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void NotchImageItem::setImage(const QImage& image)
{
    if (image.cacheKey() == image_.cacheKey())
        return;
    image_ = image;
    Q_EMIT imageChanged();
    update();
}

void NotchImageItem::setTint(const QColor& tint)
{
    if (tint == tint_)
        return;
    tint_ = tint;
    Q_EMIT tintChanged();
    update();
}

void NotchImageItem::setFadeStart(qreal start)
{
    if (start == fadeStart_)
        return;
    fadeStart_ = start;
    Q_EMIT fadeStartChanged();
    update();
}

void NotchImageItem::paint(QPainter* painter)
{
    const QSize size = boundingRect().size().toSize();
    if (image_.isNull() || size.isEmpty())
        return;
    // Composed off screen, because the blend modes below would also alter what the target painter
    // already holds.
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint(0, 0), size), image_);
    // Keeps the image's alpha and replaces its colour with the tint.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    if (tint_.isValid())
        p.fillRect(canvas.rect(), tint_);
    if (fadeStart_ > 0) {
        QLinearGradient fade(0, 0, 0, size.height());
        // With a start of 0.25 and a height of 200, rows down to 50 are clear and row 125 is half
        // opaque.
        fade.setColorAt(std::clamp(fadeStart_, 0.0, 1.0), Qt::transparent);
        fade.setColorAt(1, Qt::black);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.fillRect(canvas.rect(), fade);
    }
    p.end();
    painter->drawImage(0, 0, canvas);
}

} // namespace tavik
