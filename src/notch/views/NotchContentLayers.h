#pragma once

#include "activity/CompactLayout.h"
#include "activity/LiveActivity.h"
#include "notch/style/NotchFormStyle.h"
#include "notch/views/NotchAnimation.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace tavik {

// What the content layer of the notch shows in its form: the wings of the top activity (with the
// minimal view of a second one) when closed, the peek of the top activity, or the open notch.
struct NotchContent {
    NotchForm form = NotchForm::Closed;
    std::optional<LiveActivity> top;
    // Only when closed, and only one with a minimal view.
    std::optional<LiveActivity> secondary;
    CompactLayout topLayout;
};

// The content layers on screen, oldest first: the one of the current content, and those that
// are still fading out after it replaced them. A layer is known by its key: the open notch, the
// peek, or the closed row of one activity id, so a new top activity replaces the row (the old
// one fades out as the new one fades in) while a new peek or new data of the same activity
// updates its layer in place. Layers come and go with the animation of the change: closed rows
// fade, the peek blurs in and out, the open notch also scales from 0.94 at the top.
class NotchContentLayers : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        KindRole = Qt::UserRole + 1, // NotchForm
        KeyRole,
        ActivityRole,   // LiveActivity, or null for the open notch
        CompactRole,    // ViewBuilder
        LayoutRole,     // CompactLayout
        HasMinimalRole, // whether the row has its minimal slot
        MinimalRole,    // ViewBuilder
        MinimalOpacityRole,
        LayerOpacityRole,
        LayerBlurRole,  // radius in points
        LayerScaleRole, // about the top centre
        LeavingRole,
    };
    Q_ENUM(Role)

    // The blur of a replaced peek or open notch when it has gone, and the scale it shrinks to.
    static constexpr double kReplaceBlur = 8;
    static constexpr double kReplaceScale = 0.9;
    static constexpr double kOpenScale = 0.94;

    explicit NotchContentLayers(QObject* parent = nullptr);

    int count() const { return int(layers_.size()); }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The content to show now, and how the change moves.
    void show(const NotchContent& content, const NotchAnimation& animation);
    void advance(double seconds);
    void finish();
    bool isMoving() const;

    // The key of a content's layer, empty when it shows nothing.
    static QString keyOf(const NotchContent& content);

Q_SIGNALS:
    void countChanged();

private:
    struct Layer {
        QString key;
        NotchForm kind = NotchForm::Closed;
        std::optional<LiveActivity> activity;
        CompactLayout layout;
        std::optional<ViewBuilder> minimal;
        AnimatedValue presence{0, 0.002};
        AnimatedValue minimalPresence{0, 0.002};
        bool leaving = false;
    };

    void update(Layer& layer, const NotchContent& content, const NotchAnimation& animation);
    void removeGone();
    void changed(int row, const QList<int>& roles);

    std::vector<Layer> layers_;
};

} // namespace tavik
