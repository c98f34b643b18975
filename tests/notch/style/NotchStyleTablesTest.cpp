/*
 * Checks the style's numbers directly in C++, with no QML engine. Most checks call static
 * functions that take the role, state or contrast as arguments, so their results can be compared
 * row by row with a table. Two tests also create a style object and change the shared
 * AccessibilityPreferences, to see that the object takes on the new values and signals the change.
 * The fixture puts those preferences back after each test. The font checks need a QGuiApplication
 * to exist before the tests run.
 */
#include "notch/style/AccessibilityPreferences.h"
#include "notch/style/NotchButtonStyle.h"
#include "notch/style/NotchColor.h"
#include "notch/style/NotchFont.h"
#include "notch/style/NotchPillStyle.h"
#include "notch/style/NotchSurfaceStyle.h"
#include "notch/style/NotchTextStyle.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavik;
using Role = NotchButtonStyle::Role;
using Size = NotchButtonStyle::Size;

namespace {

constexpr Contrast kStd = Contrast::Standard;
constexpr Contrast kUp = Contrast::Increased;

// White at the opacity, or fail with what the colour is.
::testing::AssertionResult isWhiteAt(const QColor& c, qreal opacity)
{
    // Alpha is stored as an integer, so an opacity such as 0.07 does not come back exactly and
    // needs the tolerance. The channels are checked even at opacity 0: Qt::transparent is black
    // with alpha 0 and would fail where a clear white is wanted.
    if (c.red() == 255 && c.green() == 255 && c.blue() == 255 && std::abs(c.alphaF() - opacity) < 1e-3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << c.name(QColor::HexArgb).toStdString() << ", want white at "
                                         << opacity;
}

class StyleTables : public ::testing::Test {
protected:
    // Objects created in a test body are already gone when this runs, so the reset cannot disturb
    // their signal counts.
    void TearDown() override { AccessibilityPreferences::shared().reset(); }
};

} // namespace

TEST_F(StyleTables, FontsAreSharedConstantsOfPixelSizeAndWeight)
{
    struct Case {
        NotchFont::Token token;
        int pixelSize;
        QFont::Weight weight;
    };
    // Tokens may share a size and differ only in weight, as Body and BodyEmphasis do at 12, so
    // size and weight are checked separately.
    const std::vector<Case> cases{
        {NotchFont::Token::Display, 19, QFont::Bold},        {NotchFont::Token::Subtitle, 14, QFont::Medium},
        {NotchFont::Token::Title, 17, QFont::Bold},          {NotchFont::Token::Headline, 13, QFont::DemiBold},
        {NotchFont::Token::Body, 12, QFont::Normal},         {NotchFont::Token::BodyEmphasis, 12, QFont::DemiBold},
        {NotchFont::Token::Caption, 11, QFont::Normal},      {NotchFont::Token::CaptionEmphasis, 11, QFont::DemiBold},
    };
    for (const Case& c : cases) {
        // Held by reference, because the last check in the loop compares addresses: a second call
        // must return the same object. A copy here would make that check fail.
        const QFont& f = NotchFont::font(c.token);
        EXPECT_EQ(f.pixelSize(), c.pixelSize) << int(c.token);
        EXPECT_EQ(f.weight(), c.weight) << int(c.token);
        // The family is compared with the application's font and not with a fixed name, so the
        // tokens must follow whichever font the application has.
        EXPECT_EQ(f.family(), QGuiApplication::font().family()) << int(c.token);
        EXPECT_EQ(&NotchFont::font(c.token), &f) << "built once";
    }
    EXPECT_EQ(NotchButtonStyle::labelFont(), NotchFont::bodyEmphasis());

    // Button labels keep their width while a number changes: the font's digits are tabular.
    const QFontMetricsF metrics(NotchButtonStyle::labelFont());
    // Each of the other nine digits is measured against "1", so equal widths all round follow from
    // nine comparisons. The result depends on the font in use: one with proportional digits fails
    // here.
    for (QChar digit : QStringLiteral("023456789"))
        EXPECT_EQ(metrics.horizontalAdvance(digit), metrics.horizontalAdvance(u'1')) << QString(digit).toStdString();
}

TEST_F(StyleTables, ColorsAreWhiteAtTheirOpacities)
{
    EXPECT_TRUE(isWhiteAt(NotchColor::hoverFill(), 0.08));
    EXPECT_TRUE(isWhiteAt(NotchColor::activeFill(), 0.14));
    EXPECT_TRUE(isWhiteAt(NotchColor::cardFill(), 0.07));
    EXPECT_TRUE(isWhiteAt(NotchColor::controlFill(), 0.07));
    EXPECT_TRUE(isWhiteAt(NotchColor::pillFill(), 0.17));
    // The two fills are meant to be the same colour, so changing one opacity alone breaks this
    // line as well as its own check above.
    EXPECT_EQ(NotchColor::cardFill(), NotchColor::controlFill());
}

TEST_F(StyleTables, TextLevelsBrightenWithContrast)
{
    using Level = NotchTextStyle::Level;
    struct Case {
        Level level;
        qreal standard, increased;
    };
    // Each row gives the opacity at standard and then at increased contrast; secondary text, for
    // instance, goes from 0.6 to 0.85.
    for (const Case& c : {Case{Level::Primary, 0.9, 1.0}, Case{Level::Secondary, 0.6, 0.85}, Case{Level::Tertiary, 0.45, 0.75}}) {
        EXPECT_TRUE(isWhiteAt(NotchTextStyle::color(c.level, kStd), c.standard)) << int(c.level);
        EXPECT_TRUE(isWhiteAt(NotchTextStyle::color(c.level, kUp), c.increased)) << int(c.level);
    }

    // The singleton follows the shared preference and tells its readers.
    NotchTextStyle style;
    // The spy is attached before the preference changes, so the single expected signal comes from
    // the setter call below and from nothing earlier.
    QSignalSpy changed(&style, &NotchTextStyle::changed);
    EXPECT_TRUE(isWhiteAt(style.secondary(), 0.6));
    AccessibilityPreferences::shared().setIncreaseContrast(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(isWhiteAt(style.secondary(), 0.85));
    AccessibilityPreferences::shared().setIncreaseContrast(true);
    EXPECT_EQ(changed.count(), 1) << "setting the same value again notifies nobody";
}

TEST_F(StyleTables, ButtonFill)
{
    using State = NotchButtonStyle::State;
    // The fields of State are, in order, selected, hovered, pressed and enabled. Fields left out
    // take their defaults, and enabled defaults to true, so State{} is a button at rest that can
    // be used.
    const State rest{}, hovered{false, true}, selected{true}, selectedHovered{true, true};
    // All four fields are spelled out because enabled comes last and has to be switched off.
    const State disabledHovered{false, true, false, false};
    struct Case {
        Role role;
        qreal rest, hovered, selected, selectedHovered, disabledHovered;
    };
    // For Secondary and Destructive, being selected outranks hovering: the fill stays at 0.22 and
    // does not drop to the hover value of 0.2. Primary and Plain ignore selection and react to
    // hovering alone. In each row the last value equals the first, since a disabled button does
    // not react to the pointer.
    const std::vector<Case> cases{
        {Role::Primary, 0.9, 1.0, 0.9, 1.0, 0.9},
        {Role::Secondary, 0.12, 0.2, 0.22, 0.22, 0.12},
        {Role::Destructive, 0.12, 0.2, 0.22, 0.22, 0.12},
        {Role::Plain, 0, 0.12, 0, 0.12, 0},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(isWhiteAt(NotchButtonStyle::fill(c.role, rest), c.rest)) << int(c.role);
        EXPECT_TRUE(isWhiteAt(NotchButtonStyle::fill(c.role, hovered), c.hovered)) << int(c.role);
        EXPECT_TRUE(isWhiteAt(NotchButtonStyle::fill(c.role, selected), c.selected)) << int(c.role);
        EXPECT_TRUE(isWhiteAt(NotchButtonStyle::fill(c.role, selectedHovered), c.selectedHovered)) << int(c.role);
        EXPECT_TRUE(isWhiteAt(NotchButtonStyle::fill(c.role, disabledHovered), c.disabledHovered)) << int(c.role);
    }
}

TEST_F(StyleTables, ButtonForegroundEdgeOpacityAndSize)
{
    // Primary and Destructive labels have one fixed colour, so all four combinations of contrast
    // and selection must give the same result.
    for (Contrast contrast : {kStd, kUp})
        for (bool selected : {false, true}) {
            EXPECT_EQ(NotchButtonStyle::foreground(Role::Primary, selected, contrast), QColor(Qt::black));
            EXPECT_EQ(NotchButtonStyle::foreground(Role::Destructive, selected, contrast), QColor::fromRgbF(1, 0.45f, 0.42f));
        }
    for (Role role : {Role::Secondary, Role::Plain}) {
        EXPECT_TRUE(isWhiteAt(NotchButtonStyle::foreground(role, false, kStd), 0.85));
        EXPECT_TRUE(isWhiteAt(NotchButtonStyle::foreground(role, true, kStd), 1.0));
        // Increased contrast lifts an unselected label to full white, the value that a selected
        // one already has at standard contrast.
        EXPECT_TRUE(isWhiteAt(NotchButtonStyle::foreground(role, false, kUp), 1.0));
    }

    EXPECT_TRUE(NotchButtonStyle::edge(Role::Primary, kStd).isNone());
    EXPECT_TRUE(NotchButtonStyle::edge(Role::Primary, kUp).isNone());
    EXPECT_TRUE(NotchButtonStyle::edge(Role::Plain, kStd).isNone());
    // Primary is left out because it has no border at either contrast. The others get an even
    // border, with the same opacity at top and bottom.
    for (Role role : {Role::Secondary, Role::Destructive, Role::Plain}) {
        const NotchEdge up = NotchButtonStyle::edge(role, kUp);
        EXPECT_EQ(up.width, 1) << int(role);
        EXPECT_TRUE(isWhiteAt(up.top, 0.5) && isWhiteAt(up.bottom, 0.5)) << int(role);
    }
    // Plain is absent here since it has no edge at standard contrast. The lit edge of the other
    // two fades from 0.18 at the top to 0.03 at the bottom.
    for (Role role : {Role::Secondary, Role::Destructive}) {
        const NotchEdge lit = NotchButtonStyle::edge(role, kStd);
        EXPECT_EQ(lit.width, 0.5) << int(role);
        EXPECT_TRUE(isWhiteAt(lit.top, 0.18) && isWhiteAt(lit.bottom, 0.03)) << int(role);
    }

    using State = NotchButtonStyle::State;
    EXPECT_EQ(NotchButtonStyle::opacity(State{}), 1.0);
    EXPECT_EQ(NotchButtonStyle::opacity(State{false, false, true, true}), 0.75);
    EXPECT_EQ(NotchButtonStyle::opacity(State{false, false, false, false}), 0.4);
    // The disabled value replaces the pressed one and is not multiplied with it, which would give
    // 0.4 * 0.75 = 0.3.
    EXPECT_EQ(NotchButtonStyle::opacity(State{false, false, true, false}), 0.4) << "disabled never looks pressed";

    EXPECT_EQ(NotchButtonStyle::height(Size::Small), 24);
    EXPECT_EQ(NotchButtonStyle::height(Size::Regular), 28);
    EXPECT_EQ(NotchButtonStyle::height(Size::Large), 32);
    EXPECT_EQ(NotchButtonStyle::sideInset(Size::Small), 11);
    EXPECT_EQ(NotchButtonStyle::sideInset(Size::Regular), 11);
    EXPECT_EQ(NotchButtonStyle::sideInset(Size::Large), 14);
}

TEST_F(StyleTables, ButtonStyleResolvesItsStateAndFollowsContrast)
{
    NotchButtonStyle look;
    look.setRole(Role::Plain);
    // Attached after setRole, so choosing the role does not add to the count.
    QSignalSpy changed(&look, &NotchButtonStyle::lookChanged);
    EXPECT_TRUE(isWhiteAt(look.fill(), 0));
    EXPECT_EQ(look.edgeWidth(), 0);
    look.setHovering(true);
    EXPECT_TRUE(isWhiteAt(look.fill(), 0.12));
    // Hovering is still set when the button is disabled, so the fill has to drop from 0.12 back to
    // 0 because of the enabled flag alone.
    look.setEnabled(false);
    EXPECT_TRUE(isWhiteAt(look.fill(), 0)) << "a disabled button keeps its at-rest fill under the pointer";
    EXPECT_EQ(look.opacity(), 0.4);
    // How many signals the setters above sent is left open; only the one added by the contrast
    // change is checked.
    const int before = changed.count();
    AccessibilityPreferences::shared().setIncreaseContrast(true);
    EXPECT_EQ(changed.count(), before + 1);
    EXPECT_EQ(look.edgeWidth(), 1);
}

TEST_F(StyleTables, SurfaceAndPill)
{
    EXPECT_TRUE(NotchSurfaceStyle::edge(false, kStd).isNone());
    const NotchEdge lit = NotchSurfaceStyle::edge(true, kStd);
    EXPECT_EQ(lit.width, 0.5);
    EXPECT_TRUE(isWhiteAt(lit.top, 0.18) && isWhiteAt(lit.bottom, 0.03));
    // At increased contrast the litEdge argument no longer matters: both values give the same even
    // border, at 0.4 where buttons use 0.5.
    for (bool litEdge : {false, true}) {
        const NotchEdge up = NotchSurfaceStyle::edge(litEdge, kUp);
        EXPECT_EQ(up.width, 1) << litEdge;
        EXPECT_TRUE(isWhiteAt(up.top, 0.4) && isWhiteAt(up.bottom, 0.4)) << litEdge;
    }
    EXPECT_EQ(NotchSurfaceStyle::shadowColor(true), QColor::fromRgbF(0, 0, 0, 0.5f));
    // Only the alpha is compared, so the colour behind a switched-off shadow is left open.
    EXPECT_EQ(NotchSurfaceStyle::shadowColor(false).alpha(), 0);
    EXPECT_EQ(NotchSurfaceStyle::kShadowRadius, 8);
    EXPECT_EQ(NotchSurfaceStyle::kShadowOffsetY, 2);

    EXPECT_TRUE(isWhiteAt(NotchPillStyle::fill(kStd), 0.17));
    EXPECT_TRUE(isWhiteAt(NotchPillStyle::fill(kUp), 0.3));
    // edge() takes no contrast argument, so a single comparison covers both settings, while the
    // fill above does depend on contrast.
    EXPECT_EQ(NotchPillStyle::edge(), NotchEdge::lit()) << "the pill keeps its lit edge at both contrasts";
}
