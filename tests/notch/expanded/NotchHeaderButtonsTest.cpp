/*
 * Exercises a row of header buttons end to end: what the list model reports for a button, when its
 * action and menu builder run, how long a hover must rest before the label shows, and how menu
 * items turn into Qt menu entries. Button state lives in locals of each test, and the button's
 * callbacks reach it through captured pointers, so a test flips a variable and reads the model
 * again. The hover test advances its clock by hand. The tests that open menus pump the event loop
 * themselves, because a menu appears on a later turn than the call that asks for it.
 */
#include "notch/expanded/NotchHeaderButtons.h"
#include "notch/expanded/NotchMenus.h"

#include "ManualScheduler.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavik;
using namespace std::chrono_literals;
using Role = NotchHeaderButtons::Role;

namespace {

// The callbacks keep the raw pointers, so on and menuBuilds must stay alive as long as a model can
// call them. A null menuBuilds leaves the builds uncounted. Without withMenu the menu callback
// stays empty, which the model reports as HasMenuRole false.
NotchHeaderButton button(const QString& id, bool* on, bool withMenu, int* menuBuilds = nullptr)
{
    NotchHeaderButton b;
    b.id = id;
    b.title = QStringLiteral("Keep Awake");
    b.symbol = QStringLiteral("cup.and.saucer");
    b.tint = Qt::yellow;
    b.isOn = [on] { return *on; };
    b.label = [on] { return *on ? QStringLiteral("Awake") : QStringLiteral("Off"); };
    if (withMenu)
        b.menu = [menuBuilds] {
            if (menuBuilds)
                ++*menuBuilds;
            return QList<NotchMenuItem>{{QStringLiteral("Indefinitely"), true, {}, [] {}}};
        };
    return b;
}

QVariant role(const NotchHeaderButtons& m, int row, Role r)
{
    return m.data(m.index(row), r);
}

} // namespace

TEST(NotchHeaderButtons, WidthsSymbolsAndValuesFollowTheButton)
{
    bool on = false;
    NotchHeaderButtons model;
    // Attached before update(), so the change signals of that call are checked too; in Fatal mode
    // a broken model rule ends the test program.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.update({button("keep-awake", &on, true), button("plain", &on, false)});

    EXPECT_EQ(role(model, 0, Role::RowWidthRole), 41.0); // 30 + the 11-pt chevron
    EXPECT_EQ(role(model, 1, Role::RowWidthRole), 30.0);
    EXPECT_EQ(role(model, 0, Role::HasMenuRole), true);
    EXPECT_EQ(role(model, 1, Role::HasMenuRole), false);
    EXPECT_EQ(role(model, 0, Role::SymbolRole), "cup.and.saucer");
    EXPECT_EQ(role(model, 0, Role::AccessibleValueRole), "Off");
    EXPECT_EQ(role(model, 0, Role::OptionsNameRole), "Keep Awake options");

    // Asked again at every read.
    on = true;
    EXPECT_EQ(role(model, 0, Role::SymbolRole), "cup.and.saucer.fill");
    EXPECT_EQ(role(model, 0, Role::IsOnRole), true);
    // While off, label and accessible value both read "Off". Only the on state tells them apart:
    // the value is a plain "On", the label the button's own "Awake".
    EXPECT_EQ(role(model, 0, Role::AccessibleValueRole), "On");
    EXPECT_EQ(role(model, 0, Role::LabelRole), "Awake");

    // A symbol without a filled variant stays itself.
    EXPECT_EQ(NotchHeaderButtons::symbolFor("chevron.down", true), "chevron.down");
}

TEST(NotchHeaderButtons, ActionRunsAndTheMenuIsBuiltAtEveryOpening)
{
    bool on = false;
    int clicks = 0, builds = 0;
    NotchHeaderButton b = button("keep-awake", &on, true, &builds);
    b.action = [&] { ++clicks; };
    NotchHeaderButtons model;
    model.update({b});
    model.activate(0);
    model.activate(7); // no such row
    EXPECT_EQ(clicks, 1);

    model.openMenu(0, nullptr);
    // The builder runs inside openMenu() itself, so the count is already 1 although nothing is on
    // screen yet.
    EXPECT_EQ(builds, 1);
    EXPECT_FALSE(model.menuOpen());
    // Presented later, at the pointer (no anchor item); open until it closes.
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.menuOpen());
    // Closes the topmost popup until none is left, so none can stay active into the next step.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    EXPECT_FALSE(model.menuOpen());

    model.openMenu(0, nullptr);
    // A list kept from the first opening would leave this at 1.
    EXPECT_EQ(builds, 2);
    QCoreApplication::processEvents();
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

TEST(HeaderButtonHover, LabelShowsAfterRestingAndHidesAtOnce)
{
    test::ManualScheduler scheduler;
    HeaderButtonHover hover(scheduler);
    hover.setHovering(true);
    // The wait is 250 ms: at 249 the label is still hidden, and one more millisecond shows it.
    scheduler.advance(249ms);
    EXPECT_FALSE(hover.showsLabel());
    scheduler.advance(1ms);
    EXPECT_TRUE(hover.showsLabel());

    hover.setHovering(false);
    EXPECT_FALSE(hover.showsLabel());

    // Leaving (or opening the menu) during the wait never shows it.
    hover.setHovering(true);
    scheduler.advance(100ms);
    hover.setHovering(false);
    // Long past the 250 ms, so a wait that leaving had not cancelled would have shown the label by
    // now.
    scheduler.advance(1s);
    EXPECT_FALSE(hover.showsLabel());
}

TEST(NotchMenus, ItemsConvertToMenuEntries)
{
    QMenu menu;
    int runs = 0;
    // The fields are title, checked, symbol, action, separator flag and heading flag. The first
    // two rows also carry a check mark, a symbol and an action, so the checks on the heading show
    // its flag overriding all three.
    const QList<NotchMenuItem> items{
        {QStringLiteral("ignored"), true, QStringLiteral("timer"), [&] { ++runs; }, true, false},
        {QStringLiteral("Keep Awake"), true, QStringLiteral("timer"), [&] { ++runs; }, false, true},
        {QStringLiteral("For 1 hour"), true, QStringLiteral("timer"), [&] { ++runs; }},
        {QStringLiteral("Turn Off"), false, QStringLiteral("no.such.symbol"), {}},
        {QStringLiteral("Rock & Roll"), false, {}, [] {}},
    };
    fillMenu(&menu, items);
    const QList<QAction*> actions = menu.actions();
    ASSERT_EQ(actions.size(), 5);

    EXPECT_TRUE(actions[0]->isSeparator());
    EXPECT_TRUE(actions[0]->text().isEmpty());

    EXPECT_FALSE(actions[1]->isSeparator());
    EXPECT_EQ(actions[1]->text(), "Keep Awake");
    EXPECT_FALSE(actions[1]->isChecked());
    EXPECT_TRUE(actions[1]->icon().isNull());
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_TRUE(actions[1]->font().bold());

    EXPECT_TRUE(actions[2]->isCheckable());
    EXPECT_TRUE(actions[2]->isChecked());
    EXPECT_TRUE(actions[2]->isEnabled());
    ASSERT_FALSE(actions[2]->icon().isNull());
    EXPECT_EQ(actions[2]->icon().availableSizes(), QList<QSize>{QSize(20, 16)});
    // A mask icon tells platforms that support it to draw the shape in their own menu colours.
    EXPECT_TRUE(actions[2]->icon().isMask());
    actions[2]->trigger();
    EXPECT_EQ(runs, 1);

    // No action: disabled; an unknown symbol: no image, still shown.
    EXPECT_FALSE(actions[3]->isEnabled());
    EXPECT_FALSE(actions[3]->isChecked());
    EXPECT_TRUE(actions[3]->icon().isNull());
    EXPECT_TRUE(menuSymbolImage("no.such.symbol").isNull());

    // Verbatim: no mnemonic.
    EXPECT_EQ(actions[4]->text(), "Rock && Roll");
    // Qt derives iconText() from the text with mnemonic markers removed, so the doubled ampersand
    // comes back as one.
    EXPECT_EQ(actions[4]->iconText(), "Rock & Roll");
}

TEST(NotchMenus, MenuOpensOnALaterTurnFourPointsBelowTheAnchor)
{
    QQuickWindow window;
    window.setGeometry(200, 100, 400, 200);
    QQuickItem row(window.contentItem());
    row.setPosition({50, 10});
    row.setSize({41, 24});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const std::optional<QPoint> at = MenuAnchor::positionBelow(&row);
    ASSERT_TRUE(at);
    // The item's bottom edge is at 10 + 24 = 34, plus the gap of 4 gives y = 38 in the window.
    // Mapping through the window keeps this right even if the window manager placed it somewhere
    // other than 200, 100.
    EXPECT_EQ(*at, window.mapToGlobal(QPoint(50, 10 + 24 + 4)));
    QQuickItem loose;
    // An item outside any window has no place on the screen, so there is no position, just as for
    // null.
    EXPECT_FALSE(MenuAnchor::positionBelow(&loose));
    EXPECT_FALSE(MenuAnchor::positionBelow(nullptr));

    // The MenuAnchor is a temporary that is gone at the end of this statement, so the later
    // presentation must not depend on it.
    MenuAnchor(&row).popUp({{QStringLiteral("One"), false, {}, [] {}}, {QString(), false, {}, {}, true}});
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QCoreApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->pos(), *at);
    EXPECT_EQ(menu->actions().size(), 2);
    ASSERT_NE(menu->windowHandle(), nullptr);
    EXPECT_EQ(menu->windowHandle()->transientParent(), &window);

    QPointer<QMenu> guard(menu);
    menu->hide(); // as choosing an item does
    // Outside a running event loop processEvents() does not reliably carry out a deleteLater(), so
    // the deferred deletion is delivered by type. The guard turns null once the menu is destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}
