#pragma once

#include "notch/AbstractMouseTracker.h"
#include "notch/NotchTextField.h"

#include <QPointer>
#include <QQuickWindow>

#include <functional>

namespace tavik {

class KeyboardFocus;
class PanelWindowHints;

// The window of one screen's notch: borderless, above the other applications' windows on every
// desktop, and never focused by a click or by the window manager, so the active application
// keeps the keyboard. It takes the keyboard only when allowsKey is set and something asks
// (makeKeyWindow). "Key" means it has the keyboard, or one of this application's menus or
// popups opened over it has.
class NotchPanel final : public QQuickWindow {
    Q_OBJECT

public:
    static constexpr QSize kSize{588, 224};
    // 588 wide, centred on the screen, its top edge on the screen's top edge.
    static QRect frameFor(const QRectF& screenFrame);

    NotchPanel(KeyboardFocus& keyboardFocus, PanelWindowHints& windowHints);
    ~NotchPanel() override;

    std::function<void()> onBecomeKey = [] {};
    std::function<void()> onResignKey = [] {};

    // The field that can take the keyboard, while it lives.
    NotchTextField* textField() const;
    QObject* textFieldObject() const { return textField_; }
    void setTextField(QObject* field);
    // Clears the registration only if that field is still the registered one.
    void clearTextField(QObject* field);

    bool allowsKey() const { return allowsKey_; }
    void setAllowsKey(bool allows) { allowsKey_ = allows; }
    bool keyboardRequested() const { return keyboardRequested_; }
    void setKeyboardRequested(bool requested) { keyboardRequested_ = requested; }

    bool isKey() const { return key_; }
    // Takes the keyboard when allowsKey is set. eventTime: the X time of the event that asked
    // for it, 0 when there is none. Becoming key follows when the focus arrives.
    bool makeKeyWindow(quint32 eventTime = 0);
    // Gives the keyboard back to where it was while staying on screen.
    void resignKeyStayingVisible();

    // Shows the panel without activating the application and keeps it above other windows.
    void orderFront();
    void orderOut();
    // Moves the panel, to another screen too.
    void setFrame(const QRect& frame);

Q_SIGNALS:
    // The panel's own pointer events: it sees the pointer only inside its input region.
    void pointerEvent(QPointF globalPosition, tavik::PointerEventType type);
    void pointerLeft();

protected:
    bool event(QEvent* event) override;

private:
    void focusWindowChanged(QWindow* focus);
    bool isOwnPopup(const QWindow* window) const;

    KeyboardFocus& keyboardFocus_;
    PanelWindowHints& windowHints_;
    QPointer<QObject> textField_;
    bool allowsKey_ = false;
    bool keyboardRequested_ = false;
    bool key_ = false;
};

} // namespace tavik
