#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace tavik {

// A view as data: the QML type the notch views load (module URI and type name) and the model
// object the loaded item reads (its `model` property). Modules describe views this way and never
// touch a QML engine. The model stays owned by its module; once it is gone the builder reads as
// having no model.
struct ViewBuilder {
    Q_GADGET
    Q_PROPERTY(QString moduleUri MEMBER moduleUri)
    Q_PROPERTY(QString typeName MEMBER typeName)
    Q_PROPERTY(QObject* model READ modelObject)
    Q_PROPERTY(bool isValid READ isValid)

public:
    QString moduleUri;
    QString typeName;
    QPointer<QObject> model;

    QObject* modelObject() const { return model.data(); }
    bool isValid() const { return !moduleUri.isEmpty() && !typeName.isEmpty(); }

    bool operator==(const ViewBuilder& other) const
    {
        return moduleUri == other.moduleUri && typeName == other.typeName && model == other.model;
    }
};

} // namespace tavik
