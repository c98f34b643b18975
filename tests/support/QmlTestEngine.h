#pragma once

#include "notch/style/QmlEngineSetup.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tavik::test {

// A QML engine set up as the app sets up its own (Tavik modules, symbol images), for view
// tests. Header-only: a test that uses it links the QML modules it loads (their libraries bring
// their plugins) and tavik_notch_style.
class QmlTestEngine {
public:
    QmlTestEngine() { setUpQmlEngine(engine_); }

    QQmlEngine& engine() { return engine_; }

    // The root object of the QML text, or null with the errors added to the test's failures.
    std::unique_ptr<QObject> create(const QByteArray& qml)
    {
        QQmlComponent component(&engine_);
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Test.qml")));
        std::unique_ptr<QObject> object(component.create());
        if (!object)
            ADD_FAILURE() << component.errorString().toStdString();
        return object;
    }

    // The root item of the QML text in a shown window of the given size, at the top left.
    QQuickItem* show(const QByteArray& qml, QSize size = {400, 200})
    {
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(size);
        auto object = create(qml);
        auto* item = qobject_cast<QQuickItem*>(object.get());
        if (!item) {
            ADD_FAILURE() << "the QML root is no item";
            return nullptr;
        }
        object.release();
        item->setParentItem(window_->contentItem());
        item->setParent(window_.get());
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_.get()))
            ADD_FAILURE() << "the window was not exposed";
        return item;
    }

    QQuickWindow* window() const { return window_.get(); }

private:
    QQmlEngine engine_;
    std::unique_ptr<QQuickWindow> window_;
};

} // namespace tavik::test
