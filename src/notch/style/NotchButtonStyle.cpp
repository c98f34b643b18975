/*
 * Resolves a button's role, state and contrast into colours, a border and an opacity. The static
 * functions work from their arguments, and the instance methods pass them the stored fields and
 * the shared contrast preference. Setters go through assign(), whose inputChanged also raises
 * lookChanged; a contrast change raises lookChanged directly, so bindings read the results again
 * in both cases.
 */
#include "NotchButtonStyle.h"

#include "notch/style/NotchFont.h"

namespace tavik {

QColor NotchButtonStyle::foreground(Role role, bool isSelected, Contrast contrast)
{
    switch (role) {
    case Role::Primary: return Qt::black;
    case Role::Destructive: return destructiveRed();
    case Role::Secondary:
    case Role::Plain: break;
    }
    return whiteAt(isSelected || contrast == Contrast::Increased ? 1.0 : 0.85);
}

QColor NotchButtonStyle::fill(Role role, const State& state)
{
    // A disabled button never shows the hover fill.
    const bool hovered = state.isHovering && state.isEnabled;
    // Selection beats hover for Secondary and Destructive: both together give 0.22, not 0.2.
    // Primary and Plain ignore selection.
    switch (role) {
    case Role::Primary: return whiteAt(hovered ? 1.0 : 0.9);
    case Role::Secondary:
    case Role::Destructive: return whiteAt(state.isSelected ? 0.22 : hovered ? 0.2 : 0.12);
    case Role::Plain: break;
    }
    return whiteAt(hovered ? 0.12 : 0);
}

NotchEdge NotchButtonStyle::edge(Role role, Contrast contrast)
{
    if (role == Role::Primary)
        return NotchEdge::none();
    // Tested before Plain is singled out, so increased contrast gives even Plain buttons a border.
    if (contrast == Contrast::Increased)
        return NotchEdge::solid(1, whiteAt(0.5));
    return role == Role::Plain ? NotchEdge::none() : NotchEdge::lit();
}

qreal NotchButtonStyle::opacity(const State& state)
{
    // Disabled wins over pressed: a button that is both gets 0.4, not 0.75.
    if (!state.isEnabled)
        return 0.4;
    return state.isPressed ? 0.75 : 1.0;
}

QFont NotchButtonStyle::labelFont()
{
    return NotchFont::font(NotchFont::Token::BodyEmphasis);
}

NotchButtonStyle::NotchButtonStyle(QObject* parent) : QObject(parent)
{
    connect(this, &NotchButtonStyle::inputChanged, this, &NotchButtonStyle::lookChanged);
    connect(&AccessibilityPreferences::shared(), &AccessibilityPreferences::increaseContrastChanged, this,
            &NotchButtonStyle::lookChanged);
}

template <class T> void NotchButtonStyle::assign(T& field, T value)
{
    // A repeated write of the same value emits nothing, so bindings are not evaluated again for
    // it.
    if (field == value)
        return;
    field = value;
    Q_EMIT inputChanged();
}

void NotchButtonStyle::setRole(Role r) { assign(role_, r); }
void NotchButtonStyle::setSize(Size s) { assign(size_, s); }
void NotchButtonStyle::setSelected(bool on) { assign(state_.isSelected, on); }
void NotchButtonStyle::setHovering(bool on) { assign(state_.isHovering, on); }
void NotchButtonStyle::setPressed(bool on) { assign(state_.isPressed, on); }
void NotchButtonStyle::setEnabled(bool on) { assign(state_.isEnabled, on); }

QColor NotchButtonStyle::foreground() const
{
    return foreground(role_, state_.isSelected, AccessibilityPreferences::shared().contrast());
}

NotchEdge NotchButtonStyle::currentEdge() const
{
    return edge(role_, AccessibilityPreferences::shared().contrast());
}

} // namespace tavik
