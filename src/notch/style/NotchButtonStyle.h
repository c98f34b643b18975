/*
 * Declares the object that QML feeds with one button's inputs and reads its drawing values from.
 * Inputs notify through inputChanged and the changeable results through lookChanged. Results are
 * not stored: each read computes them from the current inputs and, for the text colour and border,
 * the current contrast. Most results come as a pair of overloads, a static one that takes its
 * inputs as arguments and a const one that passes the instance's fields.
 */
#pragma once

#include "notch/style/AccessibilityPreferences.h"
#include "notch/style/NotchEdge.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavik {

// The one button style of the notch: a capsule whose colours follow a role, whose height
// follows a size, and which reacts to selection, hover, pressing, the enabled state and the
// contrast. The static functions are the tables; an instance resolves them for one button's
// state, and QML binds to its results (NotchButtonBody).
class NotchButtonStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavik::NotchButtonStyle::Role role READ role WRITE setRole NOTIFY inputChanged)
    Q_PROPERTY(tavik::NotchButtonStyle::Size size READ size WRITE setSize NOTIFY inputChanged)
    Q_PROPERTY(bool isSelected READ isSelected WRITE setSelected NOTIFY inputChanged)
    Q_PROPERTY(bool isHovering READ isHovering WRITE setHovering NOTIFY inputChanged)
    Q_PROPERTY(bool isPressed READ isPressed WRITE setPressed NOTIFY inputChanged)
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY inputChanged)
    Q_PROPERTY(QColor foreground READ foreground NOTIFY lookChanged)
    Q_PROPERTY(QColor fill READ fill NOTIFY lookChanged)
    Q_PROPERTY(qreal edgeWidth READ edgeWidth NOTIFY lookChanged)
    Q_PROPERTY(QColor edgeTop READ edgeTop NOTIFY lookChanged)
    Q_PROPERTY(QColor edgeBottom READ edgeBottom NOTIFY lookChanged)
    Q_PROPERTY(qreal opacity READ opacity NOTIFY lookChanged)
    Q_PROPERTY(qreal height READ height NOTIFY lookChanged)
    Q_PROPERTY(qreal sideInset READ sideInset NOTIFY lookChanged)
    Q_PROPERTY(QFont font READ font CONSTANT)

public:
    // Primary is black text on a nearly opaque white fill, Destructive is red text on the same
    // fill as Secondary, and Plain has no visible fill until hovered.
    enum class Role { Primary, Secondary, Destructive, Plain };
    Q_ENUM(Role)
    enum class Size { Small, Regular, Large };
    Q_ENUM(Size)

    struct State {
        bool isSelected = false;
        bool isHovering = false;
        bool isPressed = false;
        // The one flag that starts true, so a default State is an idle, usable button.
        bool isEnabled = true;
    };

    static QColor foreground(Role role, bool isSelected, Contrast contrast);
    // Takes no contrast: increased contrast acts through foreground() and edge(), not through the
    // fill.
    static QColor fill(Role role, const State& state);
    static NotchEdge edge(Role role, Contrast contrast);
    static qreal opacity(const State& state);
    static constexpr qreal height(Size size)
    {
        // Large is the remainder of the chain, so a size added to the enum would get 32 until it
        // has its own test.
        return size == Size::Small ? 24 : size == Size::Regular ? 28 : 32;
    }
    // Small and Regular share an inset of 11; only Large differs.
    static constexpr qreal sideInset(Size size) { return size == Size::Large ? 14 : 11; }
    // Every size: NotchFont.bodyEmphasis, one line.
    static QFont labelFont();
    // The one red of destructive buttons.
    static QColor destructiveRed() { return QColor::fromRgbF(1.0f, 0.45f, 0.42f, 1.0f); }

    explicit NotchButtonStyle(QObject* parent = nullptr);

    Role role() const { return role_; }
    Size size() const { return size_; }
    bool isSelected() const { return state_.isSelected; }
    bool isHovering() const { return state_.isHovering; }
    bool isPressed() const { return state_.isPressed; }
    bool isEnabled() const { return state_.isEnabled; }
    void setRole(Role r);
    void setSize(Size s);
    void setSelected(bool on);
    void setHovering(bool on);
    void setPressed(bool on);
    void setEnabled(bool on);

    QColor foreground() const;
    QColor fill() const { return fill(role_, state_); }
    // The three edge getters each build the edge anew and pick one field. Without a border the
    // width is 0 and both colours are default-constructed, hence invalid, so the width tells
    // whether there is anything to draw.
    qreal edgeWidth() const { return currentEdge().width; }
    QColor edgeTop() const { return currentEdge().top; }
    QColor edgeBottom() const { return currentEdge().bottom; }
    qreal opacity() const { return opacity(state_); }
    qreal height() const { return height(size_); }
    qreal sideInset() const { return sideInset(size_); }
    QFont font() const { return labelFont(); }

Q_SIGNALS:
    void inputChanged();
    // Also emitted when the contrast changes while the inputs stay the same, so a result that
    // depends on contrast must notify through this signal and not through inputChanged.
    void lookChanged();

private:
    NotchEdge currentEdge() const;
    // Defined in the .cpp, so the setters that call it belong there too; an inline setter here
    // could leave other files without a definition to link.
    template <class T> void assign(T& field, T value);

    // With these defaults a fresh instance is 28 high with an inset of 11, a fill of 0.12 and full
    // opacity.
    Role role_ = Role::Secondary;
    Size size_ = Size::Regular;
    State state_;
};

} // namespace tavik
