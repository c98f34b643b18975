/*
 * Turns a module URI and a type name into a QML component by compiling a two-line document that
 * imports the module and instantiates the type. Each pair of names is tried once; the outcome, a
 * component or null, is stored and handed out from then on.
 */
#include "ActivityViews.h"

#include "app/core/Log.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>

namespace tavik {

ActivityViews::ActivityViews(QQmlEngine& engine) : engine_(engine) {}

ActivityViews* ActivityViews::create(QQmlEngine* engine, QJSEngine*)
{
    return new ActivityViews(*engine);
}

bool ActivityViews::isModuleUri(const QString& text)
{
    // Identifiers joined by single dots: "Tavik.Views" matches, "Tavik..Views" and "2D.Views" do
    // not.
    static const QRegularExpression uri(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)*$"));
    return uri.match(text).hasMatch();
}

bool ActivityViews::isTypeName(const QString& text)
{
    // QML type names start with a capital, so "Clock" matches and "clock" does not.
    static const QRegularExpression type(QStringLiteral("^[A-Z][A-Za-z0-9_]*$"));
    return type.match(text).hasMatch();
}

QQmlComponent* ActivityViews::component(const QString& moduleUri, const QString& typeName)
{
    // A valid name holds no space, so two valid pairs cannot share a key.
    const QString key = moduleUri + u' ' + typeName;
    if (const auto it = components_.constFind(key); it != components_.cend())
        return it->data();

    // The names become the text of a tiny document, so only names that can be nothing else pass.
    if (!isModuleUri(moduleUri) || !isTypeName(typeName)) {
        SharedLoggers::notch().error("Cannot load the view %{public}s.%{public}s: not a module and type name", moduleUri, typeName);
        components_.insert(key, nullptr);
        return nullptr;
    }
    auto* made = new QQmlComponent(&engine_, this);
    made->setData(QStringLiteral("import %1\n%2 {}\n").arg(moduleUri, typeName).toUtf8(), QUrl());
    if (made->isError()) {
        SharedLoggers::notch().error("Cannot load the view %{public}s.%{public}s: %{public}s", moduleUri, typeName, made->errorString().trimmed());
        delete made;
        made = nullptr;
    } else {
        // Keeps the JavaScript garbage collector from deleting a component that the cache will
        // hand out again.
        QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
    }
    components_.insert(key, made);
    return made;
}

} // namespace tavik
