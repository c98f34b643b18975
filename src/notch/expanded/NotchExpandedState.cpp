/*
 * Gathers what the open notch shows into one snapshot and tells QML when it differs from the last.
 * observe ties the change signals of the view model, activity center and now-playing service to
 * refresh, which builds a new Snapshot, updates the tab, button and undo models, and emits changed
 * once if something moved. The getters then read the stored snapshot. The contrast, transparency
 * and animation settings live outside it, so their setters emit changed themselves.
 */
#include "notch/expanded/NotchExpandedState.h"

#include "activity/ActivityCenter.h"
#include "notch/NotchViewModel.h"
#include "notch/expanded/NotchHeaderButtons.h"
#include "notch/expanded/UndoBarModel.h"

#include <cmath>

namespace tavik {

namespace {

const QString kHome = QStringLiteral("home");

} // namespace

// Takes half of the area left beside the notch, less the flare and a margin of 8, and fits whole
// buttons into it after 4 more. A notch 200 wide gives 164 - 28 - 8 = 128 for the side, and 124 /
// 30 = 4.13, so 4 buttons. The count stays at least 1 even when the notch leaves no room.
NotchHeaderMetrics NotchHeaderMetrics::forNotchWidth(double notchWidth)
{
    NotchHeaderMetrics m;
    m.sideWidth = std::floor((kAreaWidth - notchWidth) * 0.5 - kFlare - 8);
    const double perSide = (m.sideWidth - 4) / kButtonWidth;
    // A NaN or huge width must not reach the integer conversion.
    m.perSideCount = std::isfinite(perSide) ? int(std::clamp(std::trunc(perSide), 1.0, 1000.0)) : 1;
    return m;
}

QString NotchTabItem::accessibleName() const
{
    return needsAttention ? title + QStringLiteral(", needs attention") : title;
}

QVariant NotchTabItems::data(const QModelIndex& index, int role) const
{
    // Rejects rows out of range and indexes of other models, so at() below gets an existing row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const NotchTabItem& item = items_.at(index.row());
    switch (role) {
    case IdRole:
        return item.id;
    case TitleRole:
        return item.title;
    case SymbolRole:
        return item.symbol;
    case ImageRole:
        return item.image;
    case HasImageRole:
        return !item.image.isNull();
    case NeedsAttentionRole:
        return item.needsAttention;
    case AccessibleNameRole:
        return item.accessibleName();
    case SelectedRole:
        return item.id == selected_;
    }
    return {};
}

// QML delegates bind to these names, so renaming one breaks its bindings.
QHash<int, QByteArray> NotchTabItems::roleNames() const
{
    return {{IdRole, "tabID"}, {TitleRole, "title"}, {SymbolRole, "symbol"}, {ImageRole, "image"},
        {HasImageRole, "hasImage"}, {NeedsAttentionRole, "needsAttention"},
        {AccessibleNameRole, "accessibleName"}, {SelectedRole, "selected"}};
}

// Keeps the rows, and with them the views' delegates, when the same ids come in the same order,
// and reports just the rows that differ. An added, removed or moved id resets the model instead.
// Going from home, a to home, b is a reset without countChanged, since the length stays 2.
void NotchTabItems::update(const QList<NotchTabItem>& items, const QString& selected)
{
    const bool sameIDs = items.size() == items_.size()
        && std::equal(items.cbegin(), items.cend(), items_.cbegin(),
            [](const NotchTabItem& a, const NotchTabItem& b) { return a.id == b.id; });
    if (!sameIDs) {
        const int before = count();
        beginResetModel();
        items_ = items;
        selected_ = selected;
        endResetModel();
        if (before != count())
            Q_EMIT countChanged();
        return;
    }
    // Views read the new values while the signals are delivered.
    const QList<NotchTabItem> before = std::exchange(items_, items);
    const QString selectedBefore = std::exchange(selected_, selected);
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Selection isn't part of an item, so it is compared apart: moving it from row 0 to row 2
        // reports both rows, even with equal items.
        const bool wasSelected = before[i].id == selectedBefore;
        const bool isSelected = items[i].id == selected;
        if (items[i] == before[i] && wasSelected == isSelected)
            continue;
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
}

NotchExpandedState::NotchExpandedState(QObject* parent)
    : QObject(parent), tabItems_(new NotchTabItems(this)), headerButtons_(new NotchHeaderButtons(this)),
      undoBar_(new UndoBarModel(this))
{
    // The notch stays open while the pointer is on one of its menus.
    connect(headerButtons_, &NotchHeaderButtons::menuOpenChanged, this, [this] {
        if (model_)
            model_->setHoldsOpen(headerButtons_->menuOpen());
    });
    // Without a model this stores the Home defaults and the sizes for width 0. It passes the
    // comparison because the tab row grows from no rows to one.
    refresh();
}

NotchExpandedState::~NotchExpandedState() = default;

QObject* NotchExpandedState::viewModelObject() const
{
    return model_.data();
}

// An object that is not a NotchViewModel counts as null and detaches the state. The new sources
// are observed before refresh reads them, so later changes reach the snapshot.
void NotchExpandedState::setViewModel(QObject* object)
{
    auto* model = qobject_cast<NotchViewModel*>(object);
    if (model == model_)
        return;
    model_ = model;
    observe();
    undoBar_->setUndoCenter(model ? model->activities().undo() : nullptr);
    // Listeners get nowPlaying and audioOutputs straight from the new model here; the snapshot's
    // values follow in the refresh below.
    Q_EMIT viewModelChanged();
    refresh();
}

void NotchExpandedState::setAnimationNamespace(QObject* ns)
{
    if (ns == namespace_)
        return;
    namespace_ = ns;
    Q_EMIT animationNamespaceChanged();
    // The alert's layout carries the namespace.
    Q_EMIT changed();
}

void NotchExpandedState::setIncreaseContrast(bool on)
{
    if (on == increaseContrast_)
        return;
    increaseContrast_ = on;
    Q_EMIT increaseContrastChanged();
    // The backdrop depends on this flag, and refresh would not notice it because the snapshot
    // doesn't hold it.
    Q_EMIT changed();
}

void NotchExpandedState::setReduceTransparency(bool on)
{
    if (on == reduceTransparency_)
        return;
    reduceTransparency_ = on;
    Q_EMIT reduceTransparencyChanged();
    Q_EMIT changed();
}

void NotchExpandedState::observe()
{
    // Drops the connections to the previous model first, so it can no longer trigger a refresh.
    observers_.removeAll();
    if (!model_)
        return;
    const auto again = [this] { refresh(); };
    observers_.observe(model_.data(), &NotchViewModel::selectedTabChanged, again);
    observers_.observe(model_.data(), &NotchViewModel::slidesForwardChanged, again);
    observers_.observe(model_.data(), &NotchViewModel::geometryChanged, again);
    observers_.observe(model_.data(), &NotchViewModel::isOpenChanged, again);
    ActivityCenter* center = &model_->activities();
    observers_.observe(center, &ActivityCenter::transientChanged, again);
    observers_.observe(center, &ActivityCenter::tabEntriesChanged, again);
    observers_.observe(center, &ActivityCenter::headerButtonEntriesChanged, again);
    observers_.observe(center, &ActivityCenter::ongoingChanged, again);
    AbstractNowPlayingService* nowPlaying = center->nowPlaying();
    observers_.observe(nowPlaying, &AbstractNowPlayingService::infoChanged, again);
    observers_.observe(nowPlaying, &AbstractNowPlayingService::ambientArtworkChanged, again);
    observers_.observe(nowPlaying, &AbstractNowPlayingService::unavailableReasonChanged, again);
}

// Builds the whole snapshot anew rather than patching the part that changed, so one handler serves
// all the observed signals.
void NotchExpandedState::refresh()
{
    Snapshot s;
    QList<NotchTabItem> items{{kHome, QStringLiteral("Home"), QStringLiteral("house.fill"), {}, false}};
    QList<NotchHeaderButton> buttons;
    if (model_) {
        ActivityCenter& center = model_->activities();
        const QList<NotchTab> tabs = center.visibleTabs();
        for (const NotchTab& tab : tabs) {
            items.append({tab.id, tab.title, tab.symbol, tab.image, tab.asksForAttention()});
            // The first tab with the selected id wins. Its item was just appended after Home, so
            // the first visible tab gives 2 - 1 = 1.
            if (!s.tab && tab.id == model_->selectedTab()) {
                s.tab = tab;
                s.selectedIndex = int(items.size() - 1);
            }
        }
        // A selected id that is not among the visible tabs falls back to Home here, without
        // changing the view model's selection.
        s.currentTab = s.tab ? s.tab->id : kHome;
        s.scrolls = s.tab && s.tab->scrollsContent;
        s.slidesForward = model_->slidesForward();
        s.notchWidth = model_->closedSize().width();
        s.notchHeight = model_->closedSize().height();
        // A transient activity of another priority leaves the header as it is.
        if (auto t = center.transient(); t && (t->priority == LiveActivity::Priority::Alert || t->priority == LiveActivity::Priority::Hud))
            s.alert = *t;
        if (s.tab)
            s.footer = s.tab->currentFooter();
        AbstractNowPlayingService* nowPlaying = center.nowPlaying();
        s.hasInfo = nowPlaying->hasInfo();
        s.emptySubtitle = nowPlaying->unavailableReason().value_or(QStringLiteral("Play something in any app"));
        s.artwork = nowPlaying->ambientArtwork();
        buttons = center.visibleHeaderButtons();
    } else {
        s.emptySubtitle = QStringLiteral("Play something in any app");
    }
    s.metrics = NotchHeaderMetrics::forNotchWidth(s.notchWidth);

    // Read before the tab row is updated, because homeIsAlone() counts its rows. If a second tab
    // appears while Home is selected, the snapshots can be equal and this is the one difference
    // that calls for a signal.
    const bool wasAlone = homeIsAlone();
    tabItems_->update(items, s.currentTab);
    headerButtons_->update(buttons);
    undoBar_->setCurrentTab(s.currentTab);
    if (s.same(s_) && wasAlone == homeIsAlone())
        return;
    // Stored before the signal, since bindings read the getters while it is delivered.
    s_ = std::move(s);
    Q_EMIT changed();
}

// Leaves out metrics, which follow from notchWidth alone. Tabs are compared by what the page uses;
// their titles and images reach the views through the tab row. Artwork is compared by cache key,
// so no pixels are read, and an equal picture loaded anew counts as a change.
bool NotchExpandedState::Snapshot::same(const Snapshot& o) const
{
    const auto sameTab = [](const std::optional<NotchTab>& a, const std::optional<NotchTab>& b) {
        if (a.has_value() != b.has_value())
            return false;
        return !a || (a->id == b->id && a->scrollsContent == b->scrollsContent && a->content == b->content);
    };
    return currentTab == o.currentTab && selectedIndex == o.selectedIndex && sameTab(tab, o.tab) && scrolls == o.scrolls && slidesForward == o.slidesForward
        && notchWidth == o.notchWidth && notchHeight == o.notchHeight && alert == o.alert && footer == o.footer
        && hasInfo == o.hasInfo && emptySubtitle == o.emptySubtitle && artwork.cacheKey() == o.artwork.cacheKey();
}

// Built at each read from the stored alert and notch size plus the current animation namespace; an
// empty layout when there is no alert.
CompactLayout NotchExpandedState::alertLayout() const
{
    if (!s_.alert)
        return {};
    return CompactLayout::forActivity(*s_.alert, s_.notchWidth, s_.notchHeight, namespace_);
}

bool NotchExpandedState::showsBackdrop() const
{
    return onHome() && s_.hasInfo && !increaseContrast_ && !reduceTransparency_ && !s_.artwork.isNull();
}

QObject* NotchExpandedState::nowPlaying() const
{
    return model_ ? model_->activities().nowPlaying() : nullptr;
}

QObject* NotchExpandedState::audioOutputs() const
{
    return model_ ? model_->activities().audioOutputs() : nullptr;
}

void NotchExpandedState::select(const QString& tabID)
{
    // The snapshot is not touched here: the new tab shows once selectedTabChanged has run refresh.
    if (model_)
        model_->select(tabID);
}

void NotchExpandedState::openSettings()
{
    if (model_)
        model_->requestSettings();
}

} // namespace tavik
