#pragma once

#include "activity/NotchHeaderButton.h"

#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QQuickItem>

#include <optional>

class QAction;
class QMenu;

namespace tavik {

// The 13-point symbol centred in a 20 x 16 template image, or a null icon for a name the symbol
// table does not know.
QIcon menuSymbolImage(const QString& symbol);

// The menu entry for one item, owned by the menu: a separator, a disabled heading, or an entry
// with its check mark and image that runs its action when chosen. Without an action it shows
// disabled. Titles are shown verbatim (no mnemonics).
QAction* makeMenuItem(const NotchMenuItem& item, QMenu* menu);

// The whole list, in order, into the menu.
void fillMenu(QMenu* menu, const QList<NotchMenuItem>& items);

// Where menus pop up: 4 points below the bottom-left corner of an item, or at the pointer when
// the item is gone or in no window. The menus are real popup windows, so they may reach outside
// the notch's panel, and the panel still counts as having the keyboard while one is open.
class MenuAnchor {
public:
    explicit MenuAnchor(QQuickItem* item = nullptr) : item_(item) {}

    QQuickItem* item() const { return item_; }
    void setItem(QQuickItem* item) { item_ = item; }

    // Builds the menu now and shows it on a later turn of the event loop, after the click that
    // asked for it has been handled. The menu deletes itself once closed.
    QMenu* popUp(const QList<NotchMenuItem>& items) const;

    // The global point of the menu's top-left corner under the item; none without a window.
    static std::optional<QPoint> positionBelow(const QQuickItem* item);
    static void presentMenu(QQuickItem* item, QMenu* menu);

private:
    QPointer<QQuickItem> item_;
};

} // namespace tavik
