#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavik {

// Draws a QImage stretched over the item: as a template in the tint colour when one is set (a
// tab's own image), and faded in from the top when fadeStart is above 0 (the backdrop artwork:
// clear down to fadeStart of the height, opaque at the bottom).
class NotchImageItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY tintChanged)
    Q_PROPERTY(qreal fadeStart READ fadeStart WRITE setFadeStart NOTIFY fadeStartChanged)

public:
    explicit NotchImageItem(QQuickItem* parent = nullptr);

    QImage image() const { return image_; }
    void setImage(const QImage& image);
    QColor tint() const { return tint_; }
    void setTint(const QColor& tint);
    qreal fadeStart() const { return fadeStart_; }
    void setFadeStart(qreal start);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void imageChanged();
    void tintChanged();
    void fadeStartChanged();

private:
    QImage image_;
    QColor tint_;
    qreal fadeStart_ = 0;
};

} // namespace tavik
