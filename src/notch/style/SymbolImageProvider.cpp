/*
 * Turns symbol names into tinted square images. NotchSymbols::source builds an image URL carrying
 * the colour; requestImage splits such an id back into name and colour, and render draws the SVG
 * that the symbol table names. Both entry points check the name first and report unknown ones
 * through one shared set.
 */
#include "SymbolImageProvider.h"

#include "app/core/Log.h"
#include "notch/style/SymbolTable.h"

#include <QMutex>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QUrlQuery>

namespace tavik {

namespace {

constexpr int kDefaultSide = 24;

// Alpha comes first and zeros are padded, so opaque red gives ffff0000; requestImage accepts
// exactly eight digits.
QString colorText(const QColor& c)
{
    return QStringLiteral("%1").arg(c.rgba(), 8, 16, QLatin1Char('0'));
}

} // namespace

void reportUnknownSymbol(const QString& name)
{
    // Qt Quick may request images from several threads, so the set is locked; the lock is released
    // before logging.
    static QMutex mutex;
    static QSet<QString> reported;
    {
        QMutexLocker lock(&mutex);
        if (reported.contains(name))
            return;
        reported.insert(name);
    }
    SharedLoggers::notch().error("No image for the symbol %{public}s", name);
}

SymbolImageProvider::SymbolImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage SymbolImageProvider::render(const QString& name, const QColor& color, int side)
{
    const auto path = symbols::resourcePath(name);
    if (!path || side <= 0)
        return {};
    QSvgRenderer svg(*path);
    if (!svg.isValid())
        return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // Only what the SVG paints may gain alpha, because the SourceIn fill below colours by it; an
    // opaque background would give a solid square.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(0, 0, side, side));
    // The glyph's coverage, filled with the colour.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
    return image;
}

QImage SymbolImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const qsizetype q = id.indexOf(u'?');
    const QString name = q < 0 ? id : id.left(q);
    QColor color(Qt::white);
    if (q >= 0) {
        const QString text = QUrlQuery(id.mid(q + 1)).queryItemValue(QStringLiteral("color"));
        bool ok = false;
        const uint argb = text.toUInt(&ok, 16);
        // A missing, malformed or wrong-length colour leaves white: fff parses as hex but has
        // three digits.
        if (ok && text.size() == 8)
            color = QColor::fromRgba(argb);
    }
    if (!symbols::knows(name)) {
        reportUnknownSymbol(name);
        return {};
    }
    // The larger side wins, so a request of 32 by 0 gives a 32-pixel square.
    int side = std::max(requestedSize.width(), requestedSize.height());
    if (side <= 0)
        side = kDefaultSide;
    QImage image = render(name, color, side);
    if (size)
        *size = image.size();
    return image;
}

bool NotchSymbols::knows(const QString& name) const
{
    return symbols::knows(name);
}

QString NotchSymbols::source(const QString& name, const QColor& color) const
{
    if (name.isEmpty())
        return {};
    if (!symbols::knows(name)) {
        reportUnknownSymbol(name);
        return {};
    }
    return QStringLiteral("image://symbol/") + name + QStringLiteral("?color=") + colorText(color);
}

} // namespace tavik
