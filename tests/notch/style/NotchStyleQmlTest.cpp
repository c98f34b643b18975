/*
 * Builds the style's QML items in a live engine and checks what they report: sizes, colours,
 * opacity, mouse handling and their response to the accessibility preferences. Tests that only
 * read properties use qml.create, while those that need a window and a pointer use qml.show and
 * send events to qml.window() in its coordinates. Buttons and surfaces keep their resolved
 * appearance in a "look" object, which the helpers read by property name. The preferences are one
 * shared object for the whole process, so the fixture resets them after each test.
 */
#include "notch/style/AccessibilityPreferences.h"
#include "notch/style/NotchButtonStyle.h"
#include "notch/style/NotchSpring.h"

#include "QmlTestEngine.h"

#include <QQmlProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavik;

namespace {

// Reads the property by name through the meta-object system, so o must not be null. A misspelt
// name yields an invalid QColor, whose alpha is 1, so it shows up as a wrong number and not as an
// error.
qreal alphaOf(QObject* o, const char* property)
{
    return o->property(property).value<QColor>().alphaF();
}

// Gives null when the button has no such property or it holds no object; callers pass the result
// straight to alphaOf or property().
QObject* lookOf(QObject* button)
{
    return button->property("look").value<QObject*>();
}

class StyleQml : public ::testing::Test {
protected:
    // Runs before the engine member is destroyed, so living QML bindings still see the reset.
    // Without it, the increased contrast or reduced motion set by one test would carry over into
    // the next.
    void TearDown() override { AccessibilityPreferences::shared().reset(); }
    test::QmlTestEngine qml;
};

} // namespace

TEST_F(StyleQml, ButtonSizesAndInsets)
{
    struct Case {
        const char* size;
        qreal height, inset;
    };
    // The size name replaces %1 in the QML text, so each entry must be spelled exactly as the enum
    // value is in QML.
    for (const Case& c : {Case{"Small", 24, 11}, Case{"Regular", 28, 11}, Case{"Large", 32, 14}}) {
        auto button = qml.create(QStringLiteral(R"(
            import QtQuick
            import Tavik.Notch.Style
            NotchTextButton { title: "Save 12"; size: NotchButtonStyle.%1 })")
                                     .arg(QLatin1String(c.size))
                                     .toUtf8());
        ASSERT_TRUE(button);
        auto* item = qobject_cast<QQuickItem*>(button.get());
        EXPECT_EQ(item->implicitHeight(), c.height) << c.size;
        EXPECT_EQ(item->property("leftPadding").toReal(), c.inset) << c.size;
        EXPECT_EQ(item->property("rightPadding").toReal(), c.inset) << c.size;
        auto* title = item->findChild<QQuickItem*>(QStringLiteral("title"));
        ASSERT_TRUE(title);
        // For Large the insets add 2 * 14 = 28 to the title's own width. A hidden symbol that
        // still took up room would push the width past the half-pixel tolerance.
        EXPECT_NEAR(item->implicitWidth(), title->implicitWidth() + 2 * c.inset, 0.5) << c.size << ": width follows the content";
        EXPECT_EQ(title->property("font").value<QFont>().pixelSize(), 12) << c.size;
        EXPECT_FALSE(item->findChild<QQuickItem*>(QStringLiteral("symbol"))->isVisible()) << "no system image, no symbol";
    }
}

TEST_F(StyleQml, PlainButtonTakesClicksAndHoverAcrossItsCapsuleOnly)
{
    QQuickItem* button = qml.show(R"(
        import QtQuick
        import Tavik.Notch.Style
        NotchTextButton { x: 20; y: 20; width: 120; title: "Plain"; role: NotchButtonStyle.Plain })");
    ASSERT_TRUE(button);
    // The string-based SIGNAL form is needed because the button is known here only as a
    // QQuickItem, which declares no clicked signal; the name is looked up at run time.
    QSignalSpy clicked(button, SIGNAL(clicked()));
    QObject* look = lookOf(button);
    EXPECT_EQ(alphaOf(look, "fill"), 0);
    EXPECT_EQ(look->property("edgeWidth").toReal(), 0) << "no border at standard contrast";

    // The capsule is 28 high: its left end is a half-disc of radius 14 around (34, 34).
    QTest::mouseMove(qml.window(), QPoint(40, 30));
    EXPECT_TRUE(button->property("hovered").toBool());
    EXPECT_NEAR(alphaOf(look, "fill"), 0.12, 1e-3);
    QTest::mouseClick(qml.window(), Qt::LeftButton, {}, QPoint(80, 34));
    EXPECT_EQ(clicked.count(), 1) << "the clear middle of the capsule takes the click";
    // From (34, 34) to (21, 21) is 13 in each direction, about 18.4 in all. That is beyond the
    // radius of 14 although the point is inside the item's rectangle. The spy keeps counting, so a
    // count still at 1 means that this click was ignored.
    QTest::mouseClick(qml.window(), Qt::LeftButton, {}, QPoint(21, 21));
    EXPECT_EQ(clicked.count(), 1) << "the corner of the frame, outside the capsule, does not";
}

TEST_F(StyleQml, DisabledAndPressedOpacity)
{
    QQuickItem* root = qml.show(R"(
        import QtQuick
        import Tavik.Notch.Style
        Item {
            NotchTextButton { objectName: "on"; x: 10; y: 10; width: 100; title: "On" }
            NotchTextButton { objectName: "off"; x: 10; y: 60; width: 100; title: "Off"; enabled: false }
        })");
    ASSERT_TRUE(root);
    auto* on = root->findChild<QQuickItem*>(QStringLiteral("on"));
    auto* off = root->findChild<QQuickItem*>(QStringLiteral("off"));
    EXPECT_EQ(on->opacity(), 1);
    EXPECT_NEAR(off->opacity(), 0.4, 1e-9);

    // The y of 24 is the button's top of 10 plus half of its 28 height. Press and release are sent
    // separately so that the opacity can be read while the button is held down.
    QTest::mousePress(qml.window(), Qt::LeftButton, {}, QPoint(60, 24));
    EXPECT_NEAR(on->opacity(), 0.75, 1e-9);
    QTest::mouseRelease(qml.window(), Qt::LeftButton, {}, QPoint(60, 24));
    EXPECT_EQ(on->opacity(), 1);

    // The pointer is moved onto the disabled button before the press, so that hovering and
    // pressing are both tried on it. Had the hover counted, the fill would be 0.2 and not 0.12.
    QTest::mouseMove(qml.window(), QPoint(60, 74));
    QTest::mousePress(qml.window(), Qt::LeftButton, {}, QPoint(60, 74));
    EXPECT_NEAR(off->opacity(), 0.4, 1e-9) << "a disabled button never looks pressed";
    EXPECT_NEAR(alphaOf(lookOf(off), "fill"), 0.12, 1e-3) << "and keeps its at-rest fill under the pointer";
    QTest::mouseRelease(qml.window(), Qt::LeftButton, {}, QPoint(60, 74));
}

TEST_F(StyleQml, TextButtonShowsItsSymbolAndTitleAsGiven)
{
    // The title holds markup on purpose: if the text were parsed as rich text, the tags would
    // vanish from the screen. The format check further down rules that out.
    QQuickItem* button = qml.show(R"(
        import QtQuick
        import Tavik.Notch.Style
        NotchTextButton { x: 10; y: 10; title: "<b>Pause</b> 10:00"; systemImage: "pause.fill"; isSelected: true })");
    ASSERT_TRUE(button);
    auto* symbol = button->findChild<QQuickItem*>(QStringLiteral("symbol"));
    auto* title = button->findChild<QQuickItem*>(QStringLiteral("title"));
    ASSERT_TRUE(symbol && title);
    EXPECT_TRUE(symbol->isVisible());
    EXPECT_EQ(symbol->property("status").toInt(), 1) << "Image.Ready";
    EXPECT_EQ(symbol->property("source").toUrl().toString(), QStringLiteral("image://symbol/pause.fill?color=ffffffff"))
        << "selected secondary: white at 1.0";
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("<b>Pause</b> 10:00"));
    EXPECT_EQ(title->property("textFormat").toInt(), 0) << "Text.PlainText: shown verbatim";
    EXPECT_LT(symbol->x(), title->x()) << "the symbol before the title";
    EXPECT_TRUE(button->property("isSelected").toBool());
    // 0.22 is the selected fill of the secondary role, which this button has without naming a
    // role.
    EXPECT_NEAR(alphaOf(lookOf(button), "fill"), 0.22, 1e-3);

    // Narrower than its content: the title stays on one line and is cut.
    button->setWidth(70);
    // Lets work queued by the width change run before the title's layout is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(title->property("truncated").toBool());
    EXPECT_EQ(title->property("lineCount").toInt(), 1);
}

// Every item is created once at standard contrast and read again after the switch. The second set
// of values can only appear if the existing objects are told of the change and update themselves.
TEST_F(StyleQml, ContrastRestylesInPlace)
{
    QQuickItem* root = qml.show(R"(
        import QtQuick
        import Tavik.Notch.Style
        Item {
            Text { objectName: "text"; text: "Now"; color: NotchTextStyle.secondary }
            NotchPill { objectName: "pill"; y: 20; width: 60; height: 20 }
            NotchSurface { objectName: "surface"; y: 50; width: 80; height: 40; cornerRadius: 12; litEdge: false }
            NotchSurface { objectName: "floating"; x: 100; y: 50; width: 80; height: 28; capsule: true; litEdge: true; floats: true }
            NotchTextButton { objectName: "primary"; y: 100; title: "Go"; role: NotchButtonStyle.Primary }
            NotchTextButton { objectName: "plain"; y: 140; title: "Go"; role: NotchButtonStyle.Plain }
        })");
    ASSERT_TRUE(root);
    // Looks items up by objectName, so the names in the QML above must stay unique and match the
    // calls below.
    auto child = [&](const char* name) { return root->findChild<QObject*>(QString::fromLatin1(name)); };
    // This pointer is taken before the contrast changes and used again afterwards, so the surface
    // must update its look object in place and not replace it.
    QObject* surfaceLook = child("surface")->property("look").value<QObject*>();
    EXPECT_NEAR(alphaOf(child("text"), "color"), 0.6, 1e-3);
    EXPECT_NEAR(alphaOf(child("pill"), "fillColor"), 0.17, 1e-3);
    EXPECT_EQ(surfaceLook->property("edgeWidth").toReal(), 0);
    EXPECT_EQ(lookOf(child("plain"))->property("edgeWidth").toReal(), 0);
    // "layer.enabled" is a property inside a group, which QObject::property cannot reach by a
    // dotted name; QQmlProperty resolves the path.
    EXPECT_FALSE(QQmlProperty::read(child("floating"), QStringLiteral("layer.enabled")).toBool())
        << "no shadow effect on the software renderer, which has no shaders";

    // The values are read straight after the setter with no event processing between, so the
    // change has to reach the bindings synchronously.
    AccessibilityPreferences::shared().setIncreaseContrast(true);
    EXPECT_NEAR(alphaOf(child("text"), "color"), 0.85, 1e-3);
    EXPECT_NEAR(alphaOf(child("pill"), "fillColor"), 0.3, 1e-3);
    EXPECT_EQ(child("pill")->property("edgeWidth").toReal(), 0.5) << "the pill keeps its lit edge";
    EXPECT_EQ(surfaceLook->property("edgeWidth").toReal(), 1) << "a surface without a lit edge gets the border";
    // The primary button has no border even at increased contrast, unlike the plain one, which
    // goes from 0 to 1.
    EXPECT_EQ(lookOf(child("primary"))->property("edgeWidth").toReal(), 0);
    EXPECT_EQ(lookOf(child("plain"))->property("edgeWidth").toReal(), 1);
    EXPECT_NEAR(alphaOf(lookOf(child("plain")), "edgeTop"), 0.5, 1e-3);
}

TEST_F(StyleQml, SingletonsAndSymbols)
{
    // The singletons are read through bindings on a plain object, as QML code would use them.
    // QtObject has no default property, so the two symbols are held in named properties and not as
    // children.
    auto o = qml.create(R"(
        import QtQuick
        import Tavik.Notch.Style
        QtObject {
            property real peekTop: NotchForm.style(NotchForm.Peek, 90).topCornerRadius
            property real closedBottom: NotchForm.style(NotchForm.Closed, 28).bottomCornerRadius
            property real hoverSpring: NotchSprings.hover.spring
            property real bodySize: NotchFont.body.pixelSize
            property color card: NotchColor.cardFill
            property bool reduceMotion: NotchAccessibility.reduceMotion
            property bool knowsXmark: NotchSymbols.knows("xmark")
            property Item known: NotchSymbol { symbol: "xmark" }
            property Item unknown: NotchSymbol { symbol: "no.such.symbol.qml" }
        })");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->property("peekTop").toReal(), 8);
    EXPECT_NEAR(o->property("closedBottom").toReal(), 11.2, 1e-9);
    // Compared with the C++ value and not with a number, so retuning the spring needs no edit
    // here, while a difference between the QML and C++ sides still fails.
    EXPECT_NEAR(o->property("hoverSpring").toReal(), NotchSprings::hover().qtSpring(), 1e-9);
    EXPECT_EQ(o->property("bodySize").toInt(), 12);
    EXPECT_NEAR(o->property("card").value<QColor>().alphaF(), 0.07, 1e-3);
    EXPECT_TRUE(o->property("knowsXmark").toBool());
    EXPECT_FALSE(o->property("reduceMotion").toBool());
    // The object already exists at this point, so the next check passes only if its reduceMotion
    // binding is evaluated again.
    AccessibilityPreferences::shared().setReduceMotion(true);
    EXPECT_TRUE(o->property("reduceMotion").toBool());

    auto* known = o->property("known").value<QQuickItem*>();
    auto* unknown = o->property("unknown").value<QQuickItem*>();
    EXPECT_EQ(known->property("status").toInt(), 1) << "Image.Ready";
    EXPECT_EQ(known->width(), 15) << "12 px text gives a 15 px symbol box";
    // With an empty source the image has nothing to load, so its status is Null and not Error.
    EXPECT_TRUE(unknown->property("source").toUrl().isEmpty()) << "an unknown symbol draws nothing";
    EXPECT_EQ(unknown->property("status").toInt(), 0) << "Image.Null";
}
