#pragma once

class QQmlEngine;

namespace tavik {

// Readies an engine for the app's QML modules: their import path (qrc:/qt/qml, where every
// Tavik module's files are) and the "symbol" image provider. Call it once per engine before
// loading anything.
void setUpQmlEngine(QQmlEngine& engine);

} // namespace tavik
