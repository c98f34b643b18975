/*
 * Holds three strings that QML can bind to as properties, with one shared change signal for them.
 */
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavik::test {

// What the test activities' views show.
class TestViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the tests")
    Q_PROPERTY(QString leading MEMBER leading NOTIFY changed)
    Q_PROPERTY(QString trailing MEMBER trailing NOTIFY changed)
    Q_PROPERTY(QString detail MEMBER detail NOTIFY changed)

public:
    explicit TestViewModel(QString leading = {}, QString trailing = {}, QString detail = {}, QObject* parent = nullptr)
        : QObject(parent), leading(std::move(leading)), trailing(std::move(trailing)), detail(std::move(detail))
    {
    }

    // Emits changed() even when the text is the same. Assigning the field directly from C++ emits
    // nothing, so bindings would keep showing the old text.
    void setDetail(const QString& text)
    {
        detail = text;
        Q_EMIT changed();
    }

    QString leading;
    QString trailing;
    QString detail;

Q_SIGNALS:
    void changed();
};

} // namespace tavik::test
