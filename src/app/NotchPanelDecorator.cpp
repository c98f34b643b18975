/*
 * Fits out each notch panel with the open notch's content and a window shape. One QML component,
 * compositing manager and bounding shape serve all panels, so the decorator must outlive them.
 */
#include "NotchPanelDecorator.h"

#include "app/core/Log.h"
#include "notch/views/NotchWindowShape.h"
#include "platform/CompositingManager.h"
#include "platform/WindowBoundingShape.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace tavik {

NotchPanelDecorator::NotchPanelDecorator(QQmlEngine& engine)
    : engine_(engine), compositor_(makeCompositingManager()), shape_(makeWindowBoundingShape())
{
}

// Defined here because the header only forward-declares the types that the unique pointers delete.
NotchPanelDecorator::~NotchPanelDecorator() = default;

void NotchPanelDecorator::decorate(QQuickWindow& panel, QQuickItem* rootView)
{
    if (!rootView)
        return;
    // Built on the first call. A component that fails to load is kept, so the error is logged once
    // and later panels go without the content.
    if (!expanded_) {
        expanded_ = std::make_unique<QQmlComponent>(&engine_);
        expanded_->setData("import Tavik.Notch.Expanded\nNotchExpandedView {}\n", QUrl());
        if (!expanded_->isReady())
            SharedLoggers::notch().error("Could not load the open notch: %{public}s", expanded_->errorString().trimmed());
    }
    if (expanded_->isReady())
        rootView->setProperty("expandedView", QVariant::fromValue(expanded_.get()));
    // Lives as long as its window.
    auto* windowShape = new NotchWindowShape(panel, *compositor_, *shape_, &panel);
    windowShape->follow(rootView);
}

} // namespace tavik
