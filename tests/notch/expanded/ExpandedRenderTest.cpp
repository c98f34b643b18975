// The open notch on screen, under Xvfb with the default renderer: the root view hosting the
// expanded view in a panel at the top centre of a 1920 x 1080 screen, with two module tabs.
#include "notch/views/NotchRootState.h"
#include "notch/views/NotchWindowShape.h"
#include "platform/CompositingManager.h"
#include "platform/WindowBoundingShape.h"

#include "NotchViewsFixture.h"
#include "QmlTestEngine.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>

#include <gtest/gtest.h>

using namespace tavik;

namespace {

const QColor kDesk(0x20, 0x60, 0xC0);

class Desk final : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), kDesk); }
};

QImage screen()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

bool isDark(QColor c)
{
    return c.red() < 40 && c.green() < 40 && c.blue() < 40;
}

// Whether something light (a symbol, a text) shows in the rectangle.
bool lightIn(const QImage& image, QRect r)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixelColor(x, y).red() > 110 && image.pixelColor(x, y) != kDesk)
                return true;
    return false;
}

// The first and last x of a row, from the screen's centre outwards, where the desk does not show.
std::pair<int, int> extent(const QImage& shot, int y)
{
    int left = 960, right = 960;
    while (left > 0 && shot.pixelColor(left - 1, y) != kDesk)
        --left;
    while (right < shot.width() - 1 && shot.pixelColor(right + 1, y) != kDesk)
        ++right;
    return {left, right};
}

} // namespace

TEST(ExpandedRender, TheOpenNotchIs528WideAtTheTopAnd180HighCentredWithItsHeaderAndHome)
{
    ASSERT_EQ(QGuiApplication::platformName(), u"xcb");
    test::NotchViewsFixture world;
    for (const char* id : {"first", "second"}) {
        NotchTab t;
        t.id = QString::fromLatin1(id);
        t.title = t.id;
        t.symbol = QStringLiteral("bell.fill");
        t.content = ViewBuilder{QStringLiteral("Tavik.TestViews"), QStringLiteral("TestDetail"), &world.views};
        world.center.addTab(t, {});
    }

    Desk desk;
    desk.setFlags(Qt::FramelessWindowHint);
    desk.setGeometry(0, 0, 1920, 1080);
    desk.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&desk));

    test::QmlTestEngine qml;
    QQuickWindow panel;
    panel.setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    panel.setColor(Qt::transparent);
    panel.setGeometry(666, 0, 588, 224);
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(qml.create("import QtQuick\nimport Tavik.Notch.Views\nNotchRootView {}").release()));
    ASSERT_TRUE(root);
    QQmlComponent expanded(&qml.engine());
    expanded.setData("import Tavik.Notch.Expanded\nNotchExpandedView {}", QUrl());
    ASSERT_TRUE(expanded.isReady()) << expanded.errorString().toStdString();
    root->setProperty("expandedView", QVariant::fromValue(&expanded));
    root->setParentItem(panel.contentItem());
    root->setSize({588, 224});
    root->setProperty("model", QVariant::fromValue<QObject*>(world.model.get()));
    auto* state = qobject_cast<NotchRootState*>(root->property("rootState").value<QObject*>());
    ASSERT_TRUE(state);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    // No compositing manager runs: the window shape keeps the rest of the panel off screen.
    auto compositor = makeCompositingManager();
    auto shape = makeWindowBoundingShape();
    NotchWindowShape driver(panel, *compositor, *shape);
    driver.follow(root.get());

    world.model->open();
    state->refreshNow();
    state->finish();
    ASSERT_TRUE(QTest::qWaitFor([] {
        const QImage now = screen();
        return isDark(now.pixelColor(960, 150)) && now.pixelColor(700, 150) == kDesk && lightIn(now, {1000, 110, 200, 60});
    }, 5000)) << "the open notch with Home's texts";
    const QImage shot = screen();
    if (const QByteArray dir = qgetenv("TAVIK_VIEW_SHOTS"); !dir.isEmpty())
        shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/expanded-open.png"));

    // 528 wide along the top edge (the flares' tips are thin and fade out), centred: x 696 to
    // 1223; below the flares the 500-wide body.
    const auto [top0, top1] = extent(shot, 0);
    EXPECT_NEAR(top0, 696, 5);
    EXPECT_NEAR(top1, 1223, 5);
    EXPECT_EQ(extent(shot, 90), std::make_pair(710, 1209));
    // 180 high at the centre.
    EXPECT_TRUE(isDark(shot.pixelColor(960, 178)));
    EXPECT_EQ(shot.pixelColor(960, 182), kDesk);
    EXPECT_EQ(shot.pixelColor(960, 200), kDesk);

    // The header: Home and the two tabs left of the housing, Settings at the right end.
    EXPECT_TRUE(lightIn(shot, {696 + 30, 4, 90, 24})) << "the tab buttons";
    EXPECT_TRUE(lightIn(shot, {1223 - 28 - 32, 4, 32, 24})) << "the Settings button";
    EXPECT_FALSE(lightIn(shot, {900, 4, 120, 24})) << "nothing over the camera";
}
