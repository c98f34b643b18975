#pragma once

#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>

class QQuickItem;
class QQuickWindow;

namespace tavik {

class CompositingManager;
class WindowBoundingShape;

// Keeps a notch panel's bounding shape equal to the notch's outline while no compositing manager
// runs: without one, the transparent rest of the panel would show as black. The outline is taken
// on every change, as it animates, and applied at most once a frame, just before the frame that
// draws it. While a compositor runs the window keeps its rectangle.
class NotchWindowShape final : public QObject {
    Q_OBJECT

public:
    NotchWindowShape(QQuickWindow& window, CompositingManager& compositor, WindowBoundingShape& shape, QObject* parent = nullptr);
    ~NotchWindowShape() override;

    // The outline in the window's coordinates.
    void setOutline(const QPainterPath& outline);
    // Follows the outline of a NotchRootView in the window.
    void follow(QQuickItem* rootView);
    // Whether the window's bounding shape is set.
    bool isShaping() const { return shaped_; }

private:
    void apply();
    void compositorChanged(bool running);

    QPointer<QQuickWindow> window_;
    CompositingManager& compositor_;
    WindowBoundingShape& shape_;
    QPainterPath outline_;
    bool dirty_ = false;
    bool shaped_ = false;
    QRegion applied_;
    QMetaObject::Connection following_;
};

} // namespace tavik
