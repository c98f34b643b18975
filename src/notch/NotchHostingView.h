#pragma once

#include "activity/NotchDropTarget.h"

#include <QPointer>
#include <QQuickItem>
#include <QStringList>

#include <functional>
#include <optional>

class QQmlEngine;
class QWheelEvent;

namespace tavik {

// The QML type every notch panel hosts, loaded by module and type name with its `model` set to
// the panel's view model. A placeholder until the notch's root view exists; replacing it means
// changing these two names.
inline const QString kNotchRootViewModule = QStringLiteral("Tavik.Notch.Views");
inline const QString kNotchRootViewType = QStringLiteral("NotchRootView");

// The content of a notch panel: it hosts the root view, offers every scroll event to the notch
// before the hosted views see it, and is the one place where drops onto the notch land.
class NotchHostingView final : public QQuickItem {
    Q_OBJECT

public:
    // A drag as the notch judges it.
    struct DragOffer {
        bool fromThisApp = false;
        QStringList types;
        Qt::DropActions actions;
    };

    explicit NotchHostingView(QQuickItem* parent = nullptr);
    ~NotchHostingView() override;

    // True consumes the event; otherwise the hosted views get it.
    std::function<bool(const QWheelEvent&)> onScroll = [](const QWheelEvent&) { return false; };
    // The drop target that drops go to right now.
    std::function<std::optional<NotchDropTarget>()> dropTarget = [] { return std::optional<NotchDropTarget>(); };
    // After a drop the target took.
    std::function<void(const NotchDropTarget&)> onDrop = [](const NotchDropTarget&) {};

    // Loads the root view; false, with the reason logged, when the type cannot be made.
    bool loadRootView(QQmlEngine& engine, const QString& moduleUri, const QString& typeName, QObject* model);
    QQuickItem* rootView() const { return root_; }

    // A drag entered or moved over the notch: the operation it would get, IgnoreAction when
    // refused. The drop target is asked about a drag's types once per drag.
    Qt::DropAction enterOrUpdate(const DragOffer& offer);
    // The drag left or ended.
    void dragEnded();
    bool performDrop(const QMimeData& data);
    bool isTargeted() const { return targeted_.has_value(); }
    // Copy when offered, else link; Qt has no generic operation, and a move is never taken.
    static Qt::DropAction dragOperation(Qt::DropActions offered);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    bool acceptsDrag(const NotchDropTarget& target, const QStringList& types);
    void untarget();

    QPointer<QQuickItem> root_;
    QPointer<QQuickWindow> filtered_;
    std::optional<NotchDropTarget> targeted_;
    // The target's answer for the drag under way.
    std::optional<bool> verdict_;
};

} // namespace tavik
