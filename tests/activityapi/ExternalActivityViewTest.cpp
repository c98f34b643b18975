/*
 * Loads the compact view, the detail view and the progress ring from QML and checks their layout,
 * text, accessibility and drawing. The ViewTest fixture owns the scheduler and the QML engine; a
 * test builds a content object, sets it as a view's model, changes it through its setters and
 * reads the result from child items found by objectName. Timer text moves only when the fixture's
 * scheduler is advanced. The drawing test works without QML: it paints the ring shape into an
 * image and sorts single pixels into arc or track.
 */
#include "activity/CompactLayout.h"
#include "activityapi/ExternalActivityContent.h"
#include "activityapi/ProgressRingShape.h"

#include "ManualScheduler.h"
#include "QmlTestEngine.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QQmlContext>
#include <QQmlProperty>

#include <gtest/gtest.h>

#include <cmath>

using namespace tavik;
using namespace std::chrono_literals;
using Trailing = ExternalActivityContent::Trailing;

namespace {

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// Searches the whole subtree by objectName and gives null when no object of type T carries that
// name, so renaming an item in the QML breaks the lookups here.
template <class T = QQuickItem> T* child(QObject* root, const char* name)
{
    return root->findChild<T*>(QString::fromLatin1(name));
}

// An attached Accessible property of a QML item.
QVariant accessible(QObject* item, const char* property)
{
    // Attached properties are not reachable through QObject::property(). The item's own QML
    // context is passed because the name "Accessible" is resolved through the imports of that
    // context.
    return QQmlProperty::read(item, u8("Accessible.") + QString::fromLatin1(property), qmlContext(item));
}

class ViewTest : public ::testing::Test {
protected:
    // The content arms its redraws on the fixture's scheduler, so scheduler.advance() moves its
    // timer. The start date is null because no test here reads it; elapsed text does not depend on
    // it.
    std::unique_ptr<ExternalActivityContent> makeContent(Trailing trailing, std::optional<QString> subtitle = std::nullopt)
    {
        return std::make_unique<ExternalActivityContent>(
            ExternalActivityContent::Fields{u8("Build"), std::move(subtitle), u8("hammer.fill"), QColor(0xFF, 0x9F, 0x0A), trailing},
            scheduler, QDateTime());
    }

    // The compact view as the notch loads it: the content in `model`, the layout in `layout`.
    QQuickItem* showCompact(ExternalActivityContent* content, const CompactLayout& layout)
    {
        QQuickItem* view = qml.show(R"(
            import QtQuick
            import Tavik.ActivityApi
            ExternalActivityView {})",
            {600, 100});
        // A view that fails to load comes back as null, which the callers catch with ASSERT_TRUE
        // before they touch its children.
        if (!view)
            return nullptr;
        view->setProperty("layout", QVariant::fromValue(layout));
        // The cast makes the variant hold a plain QObject pointer instead of a pointer to the
        // derived class.
        view->setProperty("model", QVariant::fromValue(static_cast<QObject*>(content)));
        return view;
    }

    // Members are destroyed in reverse order, so the engine goes before the scheduler.
    test::ManualScheduler scheduler;
    test::QmlTestEngine qml;
    // A 32 px high notch 200 px wide, with the module's wing extra.
    const CompactLayout layout{200, 32 + 24, 32, nullptr};
};

} // namespace

TEST_F(ViewTest, CompactWingsPlaceTheSymbolLeftAndTheRingRight)
{
    auto content = makeContent(Trailing::ofProgress(0.625));
    QQuickItem* view = showCompact(content.get(), layout);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->implicitWidth(), 2 * 56 + 200);
    EXPECT_EQ(view->implicitHeight(), 32);

    auto* leading = child(view, "leading");
    auto* trailing = child(view, "trailing");
    EXPECT_EQ(leading->mapToItem(view, QPointF()).x(), 0);
    EXPECT_EQ(leading->width(), 56);
    // The right wing starts where the notch ends, at 256 px.
    EXPECT_EQ(trailing->mapToItem(view, QPointF()).x(), 56 + 200);
    EXPECT_EQ(trailing->width(), 56);

    auto* symbol = child(view, "current");
    ASSERT_TRUE(symbol);
    // The tint is part of the image URL, written as alpha, red, green, blue: opaque FF 9F 0A
    // becomes ffff9f0a. A new tint therefore means a new source.
    EXPECT_EQ(symbol->property("source").toUrl().toString(), u8("image://symbol/hammer.fill?color=ffff9f0a"));
    EXPECT_NEAR(symbol->property("pixelSize").toReal(), 0.48 * 32, 1e-9);
    EXPECT_EQ(symbol->property("status").toInt(), 1) << "Image.Ready";
    // The centre of a 56 by 32 px wing is (28, 16). The tolerance of half a pixel leaves room for
    // an icon whose size was rounded to whole pixels.
    const QPointF symbolCentre = symbol->mapToItem(view, QPointF(symbol->width() / 2, symbol->height() / 2));
    EXPECT_NEAR(symbolCentre.x(), 28, 0.5) << "centred in the left wing";
    EXPECT_NEAR(symbolCentre.y(), 16, 0.5);

    auto* ring = child(view, "ring");
    EXPECT_TRUE(ring->isVisible());
    EXPECT_FALSE(child(view, "text")->isVisible());
    EXPECT_EQ(ring->width(), 16);
    EXPECT_EQ(ring->height(), 16);
    // (8, 8) is the middle of the 16 px ring, and it should land at 256 + 28 = 284 px.
    EXPECT_NEAR(ring->mapToItem(view, QPointF(8, 8)).x(), 256 + 28, 0.5) << "centred in the right wing";
    EXPECT_EQ(ring->property("progress").toDouble(), 0.625);
    EXPECT_EQ(ring->property("color").value<QColor>(), QColor(0xFF, 0x9F, 0x0A));

    EXPECT_EQ(accessible(view, "name").toString(), u8("Build, 63 percent"));
    EXPECT_EQ(accessible(view, "role").toInt(), int(QAccessible::StaticText));
    // The view carries one label for everything, so a part that was not ignored would be announced
    // a second time.
    for (QQuickItem* part : {symbol, ring, child(view, "text")})
        EXPECT_TRUE(accessible(part, "ignored").toBool()) << "the parts are not read out: " << part->objectName().toStdString();

    // A new tint recolours the symbol and the ring at once.
    content->setTint(QColor(0x30, 0xD1, 0x58));
    EXPECT_EQ(symbol->property("source").toUrl().toString(), u8("image://symbol/hammer.fill?color=ff30d158"));
    EXPECT_EQ(ring->property("color").value<QColor>(), QColor(0x30, 0xD1, 0x58));
    content->setTrailing(Trailing::ofProgress(0.2));
    // This property is the target and changes at once. The value that is drawn belongs to the
    // inner shape and follows with a spring, as RingSpringsToANewProgress checks.
    EXPECT_EQ(ring->property("progress").toDouble(), 0.2);
    EXPECT_EQ(accessible(view, "name").toString(), u8("Build, 20 percent"));
}

TEST_F(ViewTest, ANewSymbolReplacesTheOldOne)
{
    auto content = makeContent(Trailing::none());
    QQuickItem* view = showCompact(content.get(), layout);
    ASSERT_TRUE(view);
    // The item named "symbol" manages the swap, while "outgoing" and "current" hold the old and
    // the new picture. The first symbol has nothing to replace and must not start a swap.
    auto* swap = child(view, "symbol");
    EXPECT_FALSE(swap->property("replacing").toBool());
    EXPECT_EQ(child(view, "outgoing")->opacity(), 0) << "nothing on its way out at first";

    content->setSymbol(u8("bell.fill"));
    // Read straight after the setter, without running the event loop, so the swap is seen before
    // its animation has had time to end.
    EXPECT_TRUE(swap->property("replacing").toBool());
    EXPECT_EQ(child(view, "outgoing")->property("symbol").toString(), u8("hammer.fill"));
    EXPECT_EQ(child(view, "current")->property("symbol").toString(), u8("bell.fill"));
    EXPECT_FALSE(child(view, "ring")->isVisible());
    EXPECT_FALSE(child(view, "text")->isVisible()) << "an empty right wing";
    EXPECT_EQ(accessible(view, "name").toString(), u8("Build"));
}

TEST_F(ViewTest, ValueAndTimerTextShrinkBeforeTheyAreCut)
{
    auto content = makeContent(Trailing::ofValue(u8("42")));
    QQuickItem* view = showCompact(content.get(), layout);
    ASSERT_TRUE(view);
    auto* text = child(view, "text");
    ASSERT_TRUE(text->isVisible());
    EXPECT_FALSE(child(view, "ring")->isVisible());
    EXPECT_EQ(text->property("text").toString(), u8("42"));
    const QFont font = text->property("font").value<QFont>();
    // 0.42 * 32 is 13.44, and the font takes whole pixels.
    EXPECT_EQ(font.pixelSize(), 13) << "0.42 of the height";
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_EQ(text->property("color").value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(text->property("textFormat").toInt(), 0) << "Text.PlainText: shown verbatim";
    EXPECT_EQ(accessible(view, "name").toString(), u8("Build, 42"));

    content->setTrailing(Trailing::ofValue(u8("88888888")));
    // Lets pending layout work run, so that the width below belongs to the new text and not to
    // "42".
    QCoreApplication::processEvents();
    // The wing is 56 px wide; the extra half pixel allows for fractional glyph widths.
    EXPECT_LE(text->property("contentWidth").toReal(), 56.5) << "eight digits fit the wing";
    EXPECT_FALSE(text->property("truncated").toBool()) << "by shrinking, not by cutting";

    // In a narrow wing even 0.6 of the size is not enough: then the text is cut.
    QQuickItem* narrow = showCompact(content.get(), CompactLayout{200, 30, 32, nullptr});
    ASSERT_TRUE(narrow);
    QCoreApplication::processEvents();
    auto* cut = child(narrow, "text");
    EXPECT_TRUE(cut->property("truncated").toBool());
    EXPECT_EQ(cut->property("lineCount").toInt(), 1);

    content->setTrailing(Trailing::timer());
    EXPECT_EQ(cut->property("text").toString(), u8("0s"));
    // The redraw due at 60 s has run by now and the next one is at 120 s, so the text is "1m"
    // although 61 s have passed.
    scheduler.advance(61s);
    EXPECT_EQ(cut->property("text").toString(), u8("1m")) << "the timer shows the content's elapsed text";
    // The running time stays out of the label.
    EXPECT_EQ(accessible(narrow, "name").toString(), u8("Build"));
}

TEST_F(ViewTest, DetailShortensTheSubtitleBeforeTheTitle)
{
    auto content = makeContent(Trailing::none());
    auto detail = qml.create(R"(
        import QtQuick
        import Tavik.ActivityApi
        ExternalActivityDetail {})");
    ASSERT_TRUE(detail);
    // The content was declared before the detail view and so outlives it at the end of the test.
    detail->setProperty("model", QVariant::fromValue(static_cast<QObject*>(content.get())));
    auto* root = qobject_cast<QQuickItem*>(detail.get());
    auto* title = child(root, "title");
    auto* subtitle = child(root, "subtitle");
    EXPECT_EQ(title->property("text").toString(), u8("Build"));
    EXPECT_EQ(title->property("font").value<QFont>().weight(), QFont::DemiBold);
    EXPECT_EQ(title->property("font").value<QFont>().pixelSize(), 12);
    EXPECT_EQ(title->property("color").value<QColor>(), QColor(Qt::white));
    EXPECT_FALSE(subtitle->isVisible()) << "no subtitle, the title alone";
    // Without a subtitle the 6 px gap is dropped as well, so no empty space trails the title.
    EXPECT_EQ(root->implicitWidth(), title->implicitWidth());

    // The tags are there to show that markup from a client is displayed as typed and not
    // interpreted.
    content->setSubtitle(u8("12 of 80 files <b>done</b>"));
    EXPECT_TRUE(subtitle->isVisible());
    EXPECT_EQ(subtitle->property("text").toString(), u8("12 of 80 files <b>done</b>"));
    EXPECT_EQ(subtitle->property("textFormat").toInt(), 0);
    // QColor stores alpha as an integer, so 0.6 comes back only approximately.
    EXPECT_NEAR(subtitle->property("color").value<QColor>().alphaF(), 0.6, 1e-3);
    EXPECT_EQ(subtitle->x(), title->width() + 6);
    EXPECT_EQ(root->implicitWidth(), title->implicitWidth() + 6 + subtitle->implicitWidth());

    // Room for the full title, the gap and half of the subtitle: the shortage must fall on the
    // subtitle alone.
    root->setWidth(title->implicitWidth() + 6 + subtitle->implicitWidth() / 2);
    EXPECT_FALSE(title->property("truncated").toBool()) << "the title keeps its room";
    EXPECT_TRUE(subtitle->property("truncated").toBool()) << "the subtitle is cut first";

    // With less room than the title needs, nothing is left for the subtitle, so it is hidden
    // altogether instead of shown as a bare ellipsis.
    root->setWidth(title->implicitWidth() / 2);
    EXPECT_TRUE(title->property("truncated").toBool());
    EXPECT_FALSE(subtitle->isVisible());
}

namespace {

// The ring drawn into a 40 px square.
QImage drawRing(double progress)
{
    // The shape is painted directly, with no window or scene. The spring belongs to the QML ring
    // around it, so the progress set here is drawn at once.
    ProgressRingShape ring;
    ring.setSize(QSizeF(40, 40));
    ring.setProgress(progress);
    ring.setColor(QColor(255, 0, 0));
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the alpha checks below need a background of
    // zero.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    ring.paint(&painter);
    return image;
}

// The pixel on the ring's line at a clock angle in degrees (0 at the top, clockwise).
QColor onRing(const QImage& image, double degrees)
{
    // The middle of the stroke lies half a line width inside the edge of the square.
    const double r = (40 - ProgressRingShape::kLineWidth) / 2;
    const double a = degrees * M_PI / 180;
    // Pixel i covers i to i + 1 and has its centre at i + 0.5, hence the subtraction before
    // rounding. The cosine is subtracted because y grows downwards in an image, which puts 0
    // degrees at the top and 90 at the right.
    return image.pixelColor(int(std::lround(20 + r * std::sin(a) - 0.5)), int(std::lround(20 - r * std::cos(a) - 0.5)));
}

// The limits leave some room for antialiasing around the pure red that drawRing() sets.
bool isArc(const QColor& c)
{
    return c.red() > 200 && c.green() < 40 && c.alpha() > 200;
}

// Equal red and green exclude the red arc, and the alpha range marks a faint line. It does not
// overlap the range in isArc(), so no pixel can count as both.
bool isTrack(const QColor& c)
{
    return c.red() == c.green() && c.alpha() > 30 && c.alpha() < 80;
}

} // namespace

TEST(ProgressRing, DrawsTheArcClockwiseFromTheTopOverTheTrack)
{
    const QImage empty = drawRing(0);
    for (double deg : {0.0, 90.0, 180.0, 270.0})
        EXPECT_TRUE(isTrack(onRing(empty, deg))) << "progress 0 draws only the track, at " << deg;
    EXPECT_EQ(empty.pixelColor(20, 20).alpha(), 0) << "a ring, not a disc";

    const QImage full = drawRing(1);
    // Starting at 0 includes the seam, where the end of the arc has to meet its beginning.
    for (double deg = 0; deg < 360; deg += 15)
        EXPECT_TRUE(isArc(onRing(full, deg))) << "progress 1 closes the arc, at " << deg;

    // A quarter ends at 90 degrees. The samples stay 20 degrees or more away from both ends, so
    // the shape of the line's ends does not matter.
    const QImage quarter = drawRing(0.25);
    EXPECT_TRUE(isArc(onRing(quarter, 20)));
    EXPECT_TRUE(isArc(onRing(quarter, 70)));
    EXPECT_TRUE(isTrack(onRing(quarter, 135)));
    EXPECT_TRUE(isTrack(onRing(quarter, 270))) << "clockwise: the left side is still track";

    ProgressRingShape ring;
    // Out-of-range values are clamped and NaN counts as 0, while 0.4 passes through unchanged.
    for (auto [given, drawn] : {std::pair{1.7, 1.0}, std::pair{-3.0, 0.0}, std::pair{std::nan(""), 0.0}, std::pair{0.4, 0.4}}) {
        ring.setProgress(given);
        EXPECT_EQ(ring.drawnProgress(), drawn) << given;
    }
    // At 300 degrees there is arc only when progress exceeds 300 / 360, about 0.83, so this pixel
    // separates a full ring from an empty one.
    EXPECT_TRUE(isArc(onRing(drawRing(1.7), 300)));
    EXPECT_TRUE(isTrack(onRing(drawRing(-3), 300)));
}

TEST_F(ViewTest, RingSpringsToANewProgress)
{
    auto ring = qml.create(R"(
        import QtQuick
        import Tavik.ActivityApi
        ProgressRing { width: 20; height: 20; progress: 0.3 })");
    ASSERT_TRUE(ring);
    auto* shape = child<ProgressRingShape>(ring.get(), "shape");
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->progress(), 0.3) << "the first value is drawn as it is";
    ring->setProperty("progress", 0.9);
    // No event loop has run since the change, so the spring cannot have arrived yet.
    EXPECT_LT(shape->progress(), 0.9) << "a change springs into place instead of jumping";
}
