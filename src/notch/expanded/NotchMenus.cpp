#include "notch/expanded/NotchMenus.h"

#include "notch/style/SymbolImageProvider.h"
#include "notch/style/SymbolTable.h"

#include <QAction>
#include <QCursor>
#include <QFont>
#include <QMenu>
#include <QPainter>
#include <QQuickWindow>
#include <QTimer>
#include <QWindow>

namespace tavik {

namespace {

constexpr QSize kMenuImageSize{20, 16};
constexpr int kMenuSymbolSize = 13;

} // namespace

QIcon menuSymbolImage(const QString& symbol)
{
    if (!symbols::knows(symbol))
        return {};
    const QImage glyph = SymbolImageProvider::render(symbol, Qt::black, kMenuSymbolSize);
    if (glyph.isNull())
        return {};
    QPixmap image(kMenuImageSize);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.drawImage(QPointF((kMenuImageSize.width() - glyph.width()) / 2.0, (kMenuImageSize.height() - glyph.height()) / 2.0), glyph);
    }
    QIcon icon(image);
    // Tinted like the menu's text.
    icon.setIsMask(true);
    return icon;
}

QAction* makeMenuItem(const NotchMenuItem& item, QMenu* menu)
{
    auto* action = new QAction(menu);
    if (item.isSeparator) {
        action->setSeparator(true);
        return action;
    }
    // Shown verbatim: an ampersand is no mnemonic.
    action->setText(QString(item.title).replace(QLatin1Char('&'), QLatin1String("&&")));
    if (item.isHeading) {
        QFont font = action->font();
        font.setBold(true);
        action->setFont(font);
        action->setEnabled(false);
        return action;
    }
    action->setCheckable(item.isChecked);
    action->setChecked(item.isChecked);
    if (item.symbol)
        action->setIcon(menuSymbolImage(*item.symbol));
    if (item.action) {
        // The menu owns the action and so the callback it holds.
        QObject::connect(action, &QAction::triggered, action, [run = item.action] { run(); });
    } else {
        action->setEnabled(false);
    }
    return action;
}

void fillMenu(QMenu* menu, const QList<NotchMenuItem>& items)
{
    for (const NotchMenuItem& item : items)
        menu->addAction(makeMenuItem(item, menu));
}

QMenu* MenuAnchor::popUp(const QList<NotchMenuItem>& items) const
{
    auto* menu = new QMenu;
    // Choosing an item hides the menu rather than closing it; either way it goes, once the
    // chosen item has run.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    fillMenu(menu, items);
    QPointer<QQuickItem> item = item_;
    QPointer<QMenu> guard(menu);
    QTimer::singleShot(0, menu, [item, guard] {
        if (guard)
            presentMenu(item, guard);
    });
    return menu;
}

std::optional<QPoint> MenuAnchor::positionBelow(const QQuickItem* item)
{
    if (!item || !item->window())
        return std::nullopt;
    return item->mapToGlobal(QPointF(0, item->height() + 4)).toPoint();
}

void MenuAnchor::presentMenu(QQuickItem* item, QMenu* menu)
{
    const std::optional<QPoint> below = positionBelow(item);
    if (below) {
        // Known as the panel's own popup, so the panel keeps counting as key while it is open.
        menu->winId();
        if (QWindow* handle = menu->windowHandle())
            handle->setTransientParent(item->window());
    }
    menu->popup(below.value_or(QCursor::pos()));
}

} // namespace tavik
