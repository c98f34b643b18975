#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QtQml/qqmlregistration.h>

namespace tavik {

// Serves "image://symbol/<name>" (optionally "?color=AARRGGBB", the colour the symbol is
// drawn in; white without it) from the symbol table, at the requested size (square, 24 px when
// none is asked for). An unknown name gives no image and one log line.
class SymbolImageProvider final : public QQuickImageProvider {
public:
    SymbolImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The image for a name drawn in a colour into a square of the given side, or a null image.
    static QImage render(const QString& name, const QColor& color, int side);
};

// QML: NotchSymbols.knows(name) and NotchSymbols.source(name, color), the image source of a
// symbol drawn in that colour (empty, with one log line, for a name the table does not know).
class NotchSymbols : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE bool knows(const QString& name) const;
    Q_INVOKABLE QString source(const QString& name, const QColor& color) const;
};

// Says once per name that the table does not know it.
void reportUnknownSymbol(const QString& name);

} // namespace tavik
