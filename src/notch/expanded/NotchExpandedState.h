/*
 * Gives QML one object to bind the open notch to, along with the list model of its tab row and the
 * arithmetic of its header. The writable properties are inputs, the constant ones hand out child
 * models that report their own changes, and nearly all the rest read one private snapshot and
 * share the signal changed. A value added to the snapshot has to be filled in refresh and compared
 * in same, or its changes go unnoticed.
 */
#pragma once

#include "activity/CompactLayout.h"
#include "activity/LiveActivity.h"
#include "activity/NotchTab.h"
#include "activity/ViewBuilder.h"
#include "app/core/NotificationObservers.h"
#include "notch/NotchViewModel.h"
#include "notch/expanded/NotchHeaderButtons.h"
#include "notch/expanded/UndoBarModel.h"

#include <QAbstractListModel>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavik {


// The sizes of the header row for a closed notch of width W: each half of the tab bar beside the
// camera housing is S wide and the left one takes N tab buttons.
struct NotchHeaderMetrics {
    // The width the header is laid out in; what the notch leaves of it is split evenly between the
    // two sides.
    static constexpr double kAreaWidth = 528;
    static constexpr double kAreaHeight = 180;
    // Taken off each side before buttons are fitted.
    static constexpr double kFlare = 28;
    static constexpr double kButtonWidth = 30;

    double sideWidth = 0;
    // At least 1 and at most 1000, also for a width that is not finite.
    int perSideCount = 1;

    static NotchHeaderMetrics forNotchWidth(double notchWidth);
};

// One button of the tab row.
struct NotchTabItem {
    // Identifies the row: NotchTabItems compares ids to choose between a reset and single row
    // changes, and finds the selected row by it.
    QString id;
    QString title;
    QString symbol;
    // Null when the tab has no picture, which the hasImage role reports.
    QImage image;
    bool needsAttention = false;

    // The title, with ", needs attention" when it does.
    QString accessibleName() const;
    // Compares images by cache key, which copies of one image share. An equal picture loaded
    // separately counts as different and costs one extra row update, not a wrong display.
    bool operator==(const NotchTabItem& o) const
    {
        return id == o.id && title == o.title && symbol == o.symbol && image.cacheKey() == o.image.cacheKey()
            && needsAttention == o.needsAttention;
    }
};

// The buttons of the tab row: Home first, then the visible tabs as the activity center lists them.
class NotchTabItems final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // Starts above Qt::UserRole to stay clear of Qt's own roles. A new role needs an entry in both
    // data() and roleNames().
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, SymbolRole, ImageRole, HasImageRole, NeedsAttentionRole, AccessibleNameRole, SelectedRole };

    using QAbstractListModel::QAbstractListModel;

    int count() const { return int(items_.size()); }
    const QList<NotchTabItem>& items() const { return items_; }
    // A flat list: rows have no children, so a valid parent has 0.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count(); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the items and the selected id together, so that no signal shows one without the
    // other.
    void update(const QList<NotchTabItem>& items, const QString& selected);

Q_SIGNALS:
    // Sent when the number of rows changes, not when the rows are merely replaced.
    void countChanged();

private:
    QList<NotchTabItem> items_;
    // An id rather than a row number, so it still points to the right tab when rows are added
    // before it.
    QString selected_;
};

// What the open notch shows, read from the screen's view model, its activity center, the undo
// center and the now-playing service: the tab row and its sizes, the header during an alert, the
// page, footer and undo bar of the current tab, the insets that depend on scrolling, the Home
// page's texts and the backdrop. Refreshed whenever one of those sources changes; a refresh that
// changes nothing notifies nobody.
class NotchExpandedState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The panel's NotchViewModel.
    Q_PROPERTY(QObject* viewModel READ viewModelObject WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(QObject* animationNamespace READ animationNamespace WRITE setAnimationNamespace NOTIFY animationNamespaceChanged)
    Q_PROPERTY(bool increaseContrast READ increaseContrast WRITE setIncreaseContrast NOTIFY increaseContrastChanged)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency WRITE setReduceTransparency NOTIFY reduceTransparencyChanged)

    Q_PROPERTY(tavik::NotchTabItems* tabItems READ tabItems CONSTANT)
    Q_PROPERTY(tavik::NotchHeaderButtons* headerButtons READ headerButtons CONSTANT)
    Q_PROPERTY(tavik::UndoBarModel* undoBar READ undoBar CONSTANT)

    Q_PROPERTY(QString currentTab READ currentTab NOTIFY changed)
    Q_PROPERTY(bool onHome READ onHome NOTIFY changed)
    Q_PROPERTY(bool scrolls READ scrolls NOTIFY changed)
    Q_PROPERTY(bool slidesForward READ slidesForward NOTIFY changed)
    Q_PROPERTY(qreal notchWidth READ notchWidth NOTIFY changed)
    Q_PROPERTY(qreal notchHeight READ notchHeight NOTIFY changed)
    Q_PROPERTY(qreal headerHeight READ headerHeight NOTIFY changed)
    Q_PROPERTY(qreal sideWidth READ sideWidth NOTIFY changed)
    Q_PROPERTY(int perSideCount READ perSideCount NOTIFY changed)
    Q_PROPERTY(bool homeIsAlone READ homeIsAlone NOTIFY changed)
    // The current tab's place in the tab row (Home is 0).
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(bool alertShowing READ alertShowing NOTIFY changed)
    Q_PROPERTY(QString alertID READ alertID NOTIFY changed)
    Q_PROPERTY(tavik::ViewBuilder alertCompact READ alertCompact NOTIFY changed)
    Q_PROPERTY(tavik::CompactLayout alertLayout READ alertLayout NOTIFY changed)
    Q_PROPERTY(tavik::ViewBuilder content READ content NOTIFY changed)
    Q_PROPERTY(bool hasFooter READ hasFooter NOTIFY changed)
    Q_PROPERTY(tavik::ViewBuilder footer READ footer NOTIFY changed)
    Q_PROPERTY(qreal bottomInset READ bottomInset NOTIFY changed)
    Q_PROPERTY(qreal footerBottomInset READ footerBottomInset NOTIFY changed)
    Q_PROPERTY(qreal undoBottomInset READ undoBottomInset NOTIFY changed)
    Q_PROPERTY(bool showsPlayer READ showsPlayer NOTIFY changed)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY changed)
    Q_PROPERTY(bool showsBackdrop READ showsBackdrop NOTIFY changed)
    Q_PROPERTY(QImage backdrop READ backdrop NOTIFY changed)
    Q_PROPERTY(QObject* nowPlaying READ nowPlaying NOTIFY viewModelChanged)
    Q_PROPERTY(QObject* audioOutputs READ audioOutputs NOTIFY viewModelChanged)

    Q_PROPERTY(QString appName READ appName CONSTANT)
    Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
    Q_PROPERTY(QString settingsTitle READ settingsTitle CONSTANT)

public:
    static constexpr double kScrollFade = 10;

    explicit NotchExpandedState(QObject* parent = nullptr);
    ~NotchExpandedState() override;

    QObject* viewModelObject() const;
    // Null before a model is set and again once the model has been destroyed.
    NotchViewModel* viewModel() const { return model_; }
    void setViewModel(QObject* model);
    QObject* animationNamespace() const { return namespace_; }
    void setAnimationNamespace(QObject* ns);
    bool increaseContrast() const { return increaseContrast_; }
    void setIncreaseContrast(bool on);
    bool reduceTransparency() const { return reduceTransparency_; }
    void setReduceTransparency(bool on);

    // The three child models stay the same objects for the life of this one, which is what lets
    // their properties be constant.
    NotchTabItems* tabItems() const { return tabItems_; }
    NotchHeaderButtons* headerButtons() const { return headerButtons_; }
    UndoBarModel* undoBar() const { return undoBar_; }

    QString currentTab() const { return s_.currentTab; }
    // True when no visible tab matches the selection, so it covers a selected tab that has
    // disappeared as well as Home itself.
    bool onHome() const { return !s_.tab.has_value(); }
    bool scrolls() const { return s_.scrolls; }
    bool slidesForward() const { return s_.slidesForward; }
    qreal notchWidth() const { return s_.notchWidth; }
    qreal notchHeight() const { return s_.notchHeight; }
    // Never lower than 28: a notch height of 0 gives 28, one of 38 gives 38.
    qreal headerHeight() const { return std::max(28.0, s_.notchHeight); }
    qreal sideWidth() const { return s_.metrics.sideWidth; }
    int perSideCount() const { return s_.metrics.perSideCount; }
    // Asks the tab row, not the snapshot, so refresh has to compare it separately before deciding
    // whether to notify.
    bool homeIsAlone() const { return tabItems_->count() == 1; }
    int selectedIndex() const { return s_.selectedIndex; }
    bool alertShowing() const { return s_.alert.has_value(); }
    QString alertID() const { return s_.alert ? s_.alert->id.rawValue : QString(); }
    // An empty builder without an alert, so a binding may read it at any time; alertShowing tells
    // the two cases apart.
    ViewBuilder alertCompact() const { return s_.alert ? s_.alert->compact : ViewBuilder{}; }
    CompactLayout alertLayout() const;
    ViewBuilder content() const { return s_.tab ? s_.tab->content : ViewBuilder{}; }
    bool hasFooter() const { return s_.footer.has_value(); }
    ViewBuilder footer() const { return s_.footer.value_or(ViewBuilder{}); }
    // The three insets switch together with scrolling. A page that scrolls gets 0 below it, 7
    // below the footer and 12 below the undo bar; one that doesn't gets 10, 0 and 2.
    qreal bottomInset() const { return s_.scrolls ? 0 : 10; }
    qreal footerBottomInset() const { return s_.scrolls ? 7 : 0; }
    qreal undoBottomInset() const { return s_.scrolls ? 12 : 2; }
    // On Home without playback information this is false, the case the empty title and subtitle
    // are worded for.
    bool showsPlayer() const { return onHome() && s_.hasInfo; }
    QString emptySubtitle() const { return s_.emptySubtitle; }
    bool showsBackdrop() const;
    // A null image while the backdrop is hidden, even if the snapshot holds artwork.
    QImage backdrop() const { return showsBackdrop() ? s_.artwork : QImage(); }
    // Read from the model at each call and not kept in the snapshot, hence the different notify
    // signal of its property.
    QObject* nowPlaying() const;
    QObject* audioOutputs() const;

    static QString appName() { return QStringLiteral("Tavik"); }
    static QString emptyTitle() { return QStringLiteral("Nothing playing"); }
    static QString settingsTitle() { return QStringLiteral("Settings"); }

    // Selects a tab through the view model.
    Q_INVOKABLE void select(const QString& tabID);
    Q_INVOKABLE void openSettings();
    // Reads everything again; the sources' change signals call it.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void viewModelChanged();
    void animationNamespaceChanged();
    void increaseContrastChanged();
    void reduceTransparencyChanged();
    // One signal for all snapshot properties: bindings to any of them are evaluated again
    // together, after the whole snapshot has been replaced.
    void changed();

private:
    // The values of one refresh, kept together so that getters never mix old and new ones.
    struct Snapshot {
        QString currentTab = QStringLiteral("home");
        int selectedIndex = 0;
        // A copy of the selected tab, empty on Home; onHome() is derived from it.
        std::optional<NotchTab> tab;
        bool scrolls = false;
        bool slidesForward = true;
        double notchWidth = 0;
        double notchHeight = 0;
        // Worked out from notchWidth in refresh, so it needs no comparison of its own.
        NotchHeaderMetrics metrics;
        std::optional<LiveActivity> alert;
        // Held apart from the tab because it is the tab's footer as asked for during the refresh;
        // comparing it reveals a footer that changed while the tab stayed.
        std::optional<ViewBuilder> footer;
        bool hasInfo = false;
        QString emptySubtitle;
        QImage artwork;
        bool same(const Snapshot& o) const;
    };

    void observe();

    // Not owned. The pointer clears itself when the model is destroyed, so the methods that use it
    // test it first.
    QPointer<NotchViewModel> model_;
    QPointer<QObject> namespace_;
    // Kept out of the snapshot: these two come from QML, not from the observed sources, and a
    // refresh leaves them as they are.
    bool increaseContrast_ = false;
    bool reduceTransparency_ = false;
    // These three are created in the constructor as children of this object, and Qt deletes them
    // with it.
    NotchTabItems* tabItems_;
    NotchHeaderButtons* headerButtons_;
    UndoBarModel* undoBar_;
    // Holds the connections to the current model and its services; observe() empties it before
    // connecting to another.
    NotificationObservers observers_;
    Snapshot s_;
};

} // namespace tavik
