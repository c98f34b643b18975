/*
 * Presents the header buttons to QML as a list model. A button's on state and label come from its
 * callbacks whenever a role is read, so views see a change once update has signalled it. Clicks
 * come back by row number through activate and openMenu, and open menus are counted to drive
 * menuOpen. A separate hover object turns pointer entry into a delayed label, by default on one
 * shared scheduler.
 */
#include "notch/expanded/NotchHeaderButtons.h"

#include "app/core/TimerScheduler.h"
#include "notch/expanded/NotchMenus.h"
#include "notch/style/SymbolTable.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QQuickItem>

namespace tavik {

QVariant NotchHeaderButtons::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const NotchHeaderButton& b = buttons_.at(index.row());
    const bool on = b.isOn && b.isOn();
    switch (role) {
    case IdRole:
        return b.id;
    case TitleRole:
        return b.title;
    case SymbolRole:
        return symbolFor(b.symbol, on);
    case IsOnRole:
        return on;
    case TintRole:
        return b.tint;
    case LabelRole:
        return b.label ? b.label() : QString();
    case HasMenuRole:
        return bool(b.menu);
    case RowWidthRole:
        return rowWidth(b);
    case AccessibleValueRole:
        return on ? QStringLiteral("On") : QStringLiteral("Off");
    case OptionsNameRole:
        return b.title + QStringLiteral(" options");
    }
    return {};
}

QHash<int, QByteArray> NotchHeaderButtons::roleNames() const
{
    return {{IdRole, "buttonID"}, {TitleRole, "title"}, {SymbolRole, "symbol"}, {IsOnRole, "isOn"},
        {TintRole, "tint"}, {LabelRole, "label"}, {HasMenuRole, "hasMenu"}, {RowWidthRole, "rowWidth"},
        {AccessibleValueRole, "accessibleValue"}, {OptionsNameRole, "optionsName"}};
}

void NotchHeaderButtons::update(const QList<NotchHeaderButton>& buttons)
{
    const auto sameIDs = [&] {
        if (buttons.size() != buttons_.size())
            return false;
        for (qsizetype i = 0; i < buttons.size(); ++i)
            if (buttons[i].id != buttons_[i].id)
                return false;
        return true;
    };
    if (sameIDs()) {
        // Same buttons: their answers may have changed, their views stay (and keep their hover).
        buttons_ = buttons;
        // No roles are named, so views read them all again. An empty list has no first or last row
        // to point to.
        if (!buttons_.isEmpty())
            Q_EMIT dataChanged(index(0), index(count() - 1));
        return;
    }
    // Taken before the swap, so that a reset to other buttons of the same number signals no count
    // change.
    const int before = count();
    beginResetModel();
    buttons_ = buttons;
    endResetModel();
    if (before != count())
        Q_EMIT countChanged();
}

QString NotchHeaderButtons::symbolFor(const QString& symbol, bool on)
{
    return on ? symbols::filledVariant(symbol) : symbols::plainVariant(symbol);
}

double NotchHeaderButtons::rowWidth(const NotchHeaderButton& button)
{
    // With a menu the row is 30 + 11 = 41 wide, without one 30.
    return kSymbolWidth + (button.menu ? kChevronWidth : 0);
}

void NotchHeaderButtons::activate(int row)
{
    if (row < 0 || row >= count())
        return;
    // A copy: the action may change the registrations and so this list.
    const auto action = buttons_.at(row).action;
    if (action)
        action();
}

void NotchHeaderButtons::openMenu(int row, QQuickItem* anchor)
{
    if (row < 0 || row >= count() || !buttons_.at(row).menu)
        return;
    const auto menu = buttons_.at(row).menu;
    QMenu* shown = MenuAnchor(anchor).popUp(menu());
    // popUp shows the menu on a later turn of the event loop, so these connections are in place
    // before aboutToShow fires.
    connect(shown, &QMenu::aboutToShow, this, [this] { countMenu(1); });
    connect(shown, &QMenu::aboutToHide, this, [this] { countMenu(-1); });
}

void NotchHeaderButtons::countMenu(int change)
{
    // Only a move between none and some is signalled: a second menu takes the count from 1 to 2
    // silently.
    const bool before = menuOpen();
    openMenus_ = std::max(0, openMenus_ + change);
    if (menuOpen() != before)
        Q_EMIT menuOpenChanged();
}

namespace {

Scheduler& sharedScheduler()
{
    // The application object owns the scheduler and deletes it with itself. The QPointer then
    // reads null, and the next call makes a new one.
    static QPointer<TimerScheduler> scheduler;
    if (!scheduler)
        scheduler = new TimerScheduler(&NotificationCenter::workspaceCenter(), QCoreApplication::instance());
    return *scheduler;
}

} // namespace

HeaderButtonHover::HeaderButtonHover(QObject* parent) : HeaderButtonHover(sharedScheduler(), parent) {}

HeaderButtonHover::HeaderButtonHover(Scheduler& scheduler, QObject* parent) : QObject(parent), scheduler_(scheduler) {}

void HeaderButtonHover::setHovering(bool hovering)
{
    if (hovering == hovering_)
        return;
    hovering_ = hovering;
    Q_EMIT hoveringChanged();
    if (!hovering) {
        // Leaving after, say, 100 of the 250 ms drops the pending label.
        wait_.cancel();
        setShowsLabel(false);
        return;
    }
    // Guards the task against running on a destroyed object. It reads hovering_ when it runs, not
    // when it was scheduled.
    QPointer<HeaderButtonHover> self(this);
    wait_ = scheduler_.after(kLabelDelay, [self] {
        if (self)
            self->setShowsLabel(self->hovering_);
    });
}

void HeaderButtonHover::setShowsLabel(bool shows)
{
    if (shows == showsLabel_)
        return;
    showsLabel_ = shows;
    Q_EMIT showsLabelChanged();
}

} // namespace tavik
