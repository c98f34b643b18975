#pragma once

#include <QQmlComponent>

#include <functional>
#include <memory>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace tavik {

class CompositingManager;
class WindowBoundingShape;

// What each notch panel gets from the libraries above the notch window: the open notch's
// content in its root view, and, while no compositing manager runs, a bounding shape that
// follows the notch's outline so the rest of the panel stays see-through.
class NotchPanelDecorator {
public:
    explicit NotchPanelDecorator(QQmlEngine& engine);
    ~NotchPanelDecorator();

    void decorate(QQuickWindow& panel, QQuickItem* rootView);

private:
    QQmlEngine& engine_;
    std::unique_ptr<CompositingManager> compositor_;
    std::unique_ptr<WindowBoundingShape> shape_;
    std::unique_ptr<QQmlComponent> expanded_;
};

} // namespace tavik
