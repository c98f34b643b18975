#include "NotchWindowShape.h"

#include "notch/views/NotchRootState.h"
#include "platform/CompositingManager.h"
#include "platform/WindowBoundingShape.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace tavik {

NotchWindowShape::NotchWindowShape(QQuickWindow& window, CompositingManager& compositor, WindowBoundingShape& shape, QObject* parent)
    : QObject(parent), window_(&window), compositor_(compositor), shape_(shape)
{
    // Emitted on the main thread once the frame's animations have advanced, before the scene
    // is synchronised for rendering: the outline of the frame about to be drawn.
    connect(&window, &QQuickWindow::afterAnimating, this, [this] {
        if (dirty_)
            apply();
    });
    // A hidden window draws no frames; the outline waits for it to show.
    connect(&window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible && dirty_)
            apply();
    });
    connect(&compositor, &CompositingManager::runningChanged, this, &NotchWindowShape::compositorChanged);
}

NotchWindowShape::~NotchWindowShape() = default;

void NotchWindowShape::setOutline(const QPainterPath& outline)
{
    if (outline == outline_)
        return;
    outline_ = outline;
    if (compositor_.isRunning() || !window_)
        return;
    if (!dirty_) {
        dirty_ = true;
        window_->update();
    }
}

void NotchWindowShape::follow(QQuickItem* rootView)
{
    disconnect(following_);
    auto* state = rootView ? qobject_cast<NotchRootState*>(rootView->property("rootState").value<QObject*>()) : nullptr;
    if (!state)
        return;
    QPointer<QQuickItem> view(rootView);
    auto take = [this, view, state] {
        if (view)
            setOutline(state->outline().translated(view->mapToScene(QPointF(0, 0))));
    };
    following_ = connect(state, &NotchRootState::outlineChanged, this, take);
    take();
}

void NotchWindowShape::apply()
{
    if (!window_ || compositor_.isRunning())
        return;
    const qreal dpr = window_->devicePixelRatio();
    const QRegion region = nativePixelRegion(outline_, dpr, QRect(QPoint(0, 0), window_->size() * dpr));
    if (shaped_ && region == applied_) {
        dirty_ = false;
        return;
    }
    // Without a native window yet, it waits for the window to show.
    if (!shape_.set(*window_, region))
        return;
    dirty_ = false;
    shaped_ = true;
    applied_ = region;
}

void NotchWindowShape::compositorChanged(bool running)
{
    if (!window_)
        return;
    if (running) {
        dirty_ = false;
        if (shaped_)
            shape_.clear(*window_);
        shaped_ = false;
        return;
    }
    dirty_ = true;
    apply();
}

} // namespace tavik
