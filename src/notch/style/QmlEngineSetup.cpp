/*
 * Gives an engine the module import path and, unless one is already registered, a symbol image
 * provider that the engine then owns.
 */
#include "QmlEngineSetup.h"

#include "notch/style/SymbolImageProvider.h"

#include <QQmlEngine>

namespace tavik {

void setUpQmlEngine(QQmlEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    if (!engine.imageProvider(QStringLiteral("symbol")))
        engine.addImageProvider(QStringLiteral("symbol"), new SymbolImageProvider);
}

} // namespace tavik
