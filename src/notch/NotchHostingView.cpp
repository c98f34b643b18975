/*
 * Hosts one QML root item and filters its window's events, so scrolls and drags are judged here
 * first. itemChange() keeps the filter on the current window, and eventFilter() passes wheel
 * events to onScroll and drags to enterOrUpdate(), performDrop() and dragEnded(). During a drag,
 * targeted_ holds the target that was told so and verdict_ its answer about the types. dragEnded()
 * must close each drag, or the next one would inherit that answer.
 */
#include "NotchHostingView.h"

#include "app/core/Log.h"

#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QWheelEvent>

namespace tavik {

NotchHostingView::NotchHostingView(QQuickItem* parent) : QQuickItem(parent) {}

NotchHostingView::~NotchHostingView()
{
    if (filtered_)
        filtered_->removeEventFilter(this);
}

bool NotchHostingView::loadRootView(QQmlEngine& engine, const QString& moduleUri, const QString& typeName, QObject* model)
{
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import %1\n%2 {}\n").arg(moduleUri, typeName).toUtf8(), QUrl());
    QObject* object = component.isReady() ? component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model)}}) : nullptr;
    auto* item = qobject_cast<QQuickItem*>(object);
    // Null covers both a failed load and a type that is not a QQuickItem. The earlier root view is
    // still in place at this point and survives the failure.
    if (!item) {
        delete object;
        SharedLoggers::notch().error("Could not load the notch view %{public}s.%{public}s: %{public}s", moduleUri, typeName,
            component.errorString().trimmed());
        return false;
    }
    // The QML garbage collector must not take the item, as its QObject parent set below deletes
    // it. The parent item is a separate link that only puts it in the scene.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    delete root_;
    root_ = item;
    item->setParent(this);
    item->setParentItem(this);
    item->setSize(size());
    return true;
}

void NotchHostingView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // No root view exists before the first load; loadRootView() gives a new one the current size
    // itself.
    if (root_)
        root_->setSize(newGeometry.size());
}

void NotchHostingView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    // Scroll and drag events are taken at the window, before any hosted view sees them.
    if (filtered_)
        filtered_->removeEventFilter(this);
    // Null when the item leaves its window, in which case nothing is filtered until it joins
    // another.
    filtered_ = value.window;
    if (filtered_)
        filtered_->installEventFilter(this);
}

bool NotchHostingView::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != filtered_)
        return false;
    switch (e->type()) {
    case QEvent::Wheel:
        if (onScroll(*static_cast<QWheelEvent*>(e))) {
            e->accept();
            return true;
        }
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* d = static_cast<QDragMoveEvent*>(e);
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases. Qt gives a
        // source only for drags begun in this application.
        const Qt::DropAction op = enterOrUpdate({d->source() != nullptr, d->mimeData() ? d->mimeData()->formats() : QStringList(), d->possibleActions()});
        if (op == Qt::IgnoreAction) {
            d->ignore();
        } else {
            d->setDropAction(op);
            d->accept();
        }
        // Consumed even when refused, so hosted items do not see the drag.
        return true;
    }
    case QEvent::DragLeave:
        dragEnded();
        return true;
    case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        const Qt::DropAction op = dragOperation(d->possibleActions());
        const bool taken = d->mimeData() && performDrop(*d->mimeData());
        // Needed after performDrop() too: it clears verdict_, and it untargets when there was no
        // data to perform with.
        dragEnded();
        if (taken) {
            d->setDropAction(op);
            d->accept();
        } else {
            d->ignore();
        }
        return true;
    }
    default:
        return false;
    }
}

Qt::DropAction NotchHostingView::dragOperation(Qt::DropActions offered)
{
    if (offered & Qt::CopyAction)
        return Qt::CopyAction;
    if (offered & Qt::LinkAction)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

bool NotchHostingView::acceptsDrag(const NotchDropTarget& target, const QStringList& types)
{
    // The first answer, a refusal included, stands until dragEnded(). A target without an interest
    // function counts as a refusal.
    if (!verdict_)
        verdict_ = target.interest && target.interest(types) != NotchDropTarget::Interest::None;
    return *verdict_;
}

Qt::DropAction NotchHostingView::enterOrUpdate(const DragOffer& offer)
{
    // Drags that start in the app (the shelf's own items) are not drops onto the notch.
    const std::optional<NotchDropTarget> target = offer.fromThisApp ? std::nullopt : dropTarget();
    const Qt::DropAction op = target && acceptsDrag(*target, offer.types) ? dragOperation(offer.actions) : Qt::IgnoreAction;
    if (op == Qt::IgnoreAction) {
        untarget();
        return op;
    }
    // Later moves keep the first target, so setTargeted(true) is called once and not for every
    // move.
    if (!targeted_) {
        targeted_ = target;
        if (targeted_->setTargeted)
            targeted_->setTargeted(true);
    }
    return op;
}

void NotchHostingView::untarget()
{
    if (!targeted_)
        return;
    // Copied and cleared before the call, so isTargeted() is already false if the callback asks,
    // and a nested untarget() does nothing.
    const NotchDropTarget t = *targeted_;
    targeted_.reset();
    if (t.setTargeted)
        t.setTargeted(false);
}

void NotchHostingView::dragEnded()
{
    untarget();
    verdict_.reset();
}

bool NotchHostingView::performDrop(const QMimeData& data)
{
    if (!targeted_)
        return false;
    // A copy, because untarget() empties targeted_ while the target is still needed for perform
    // and onDrop.
    const NotchDropTarget target = *targeted_;
    untarget();
    if (!target.perform || !target.perform(data))
        return false;
    onDrop(target);
    return true;
}

} // namespace tavik
