#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace tavik {

// Makes the QML components of view builders: a module's type, named by module URI and type
// name. One per engine (the singleton ActivityViews), which keeps each component once made.
class ActivityViews final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ActivityViews(QQmlEngine& engine);
    static ActivityViews* create(QQmlEngine* engine, QJSEngine*);

    // The component of the type, or null when the names are not a dotted module URI and a type
    // name, or the type cannot be made (logged once for each pair of names).
    Q_INVOKABLE QQmlComponent* component(const QString& moduleUri, const QString& typeName);

    static bool isModuleUri(const QString& text);
    static bool isTypeName(const QString& text);

private:
    QQmlEngine& engine_;
    // Null for pairs that failed, so they are reported once.
    QHash<QString, QPointer<QQmlComponent>> components_;
};

} // namespace tavik
