#include "NotchPanel.h"

#include "platform/KeyboardFocus.h"
#include "platform/PanelWindowHints.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QScreen>

#include <cmath>

namespace tavik {

QRect NotchPanel::frameFor(const QRectF& screenFrame)
{
    const double x = screenFrame.center().x() - kSize.width() / 2.0;
    return QRect(int(std::lround(x)), int(std::lround(screenFrame.top())), kSize.width(), kSize.height());
}

NotchPanel::NotchPanel(KeyboardFocus& keyboardFocus, PanelWindowHints& windowHints)
    : keyboardFocus_(keyboardFocus), windowHints_(windowHints)
{
    // Override-redirect: no window manager frames, moves, focuses or hides it on another
    // desktop, and it can stay above full-screen windows; it takes focus only from
    // makeKeyWindow, never from a click.
    setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint);
    setColor(Qt::transparent);
    setTitle(QStringLiteral("Notch"));
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &NotchPanel::focusWindowChanged);
}

NotchPanel::~NotchPanel()
{
    windowHints_.forget(*this);
    // The hosted items go while the panel is whole: a text field unregisters itself as it goes.
    qDeleteAll(contentItem()->childItems());
}

NotchTextField* NotchPanel::textField() const { return qobject_cast<NotchTextField*>(textField_.data()); }

void NotchPanel::setTextField(QObject* field) { textField_ = field; }

void NotchPanel::clearTextField(QObject* field)
{
    if (textField_ == field)
        textField_ = nullptr;
}

bool NotchPanel::makeKeyWindow(quint32 eventTime)
{
    // A panel that may not become key refuses, so nothing steals the keyboard by accident.
    if (!allowsKey_)
        return false;
    return keyboardFocus_.take(*this, eventTime);
}

void NotchPanel::resignKeyStayingVisible()
{
    keyboardFocus_.giveBack(*this);
}

void NotchPanel::orderFront()
{
    if (!handle())
        create();
    if (!isVisible()) {
        windowHints_.prepare(*this);
        show();
    }
    windowHints_.keepAbove(*this);
}

void NotchPanel::orderOut()
{
    windowHints_.forget(*this);
    hide();
}

void NotchPanel::setFrame(const QRect& frame)
{
    // Screens on another X screen only take windows created there.
    if (QScreen* s = QGuiApplication::screenAt(frame.center()); s && s != screen())
        setScreen(s);
    setGeometry(frame);
}

bool NotchPanel::isOwnPopup(const QWindow* window) const
{
    return window->type() == Qt::Popup || window->type() == Qt::ToolTip || window->transientParent() == this;
}

void NotchPanel::focusWindowChanged(QWindow* focus)
{
    // The notch's own menus and popups take the keyboard from the panel only for a while.
    const bool key = focus == this || (key_ && focus && isOwnPopup(focus));
    if (key == key_)
        return;
    key_ = key;
    if (key) {
        onBecomeKey();
    } else {
        allowsKey_ = false;
        onResignKey();
    }
}

bool NotchPanel::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::Enter:
        Q_EMIT pointerEvent(static_cast<QEnterEvent*>(e)->globalPosition(), PointerEventType::MouseMoved);
        break;
    case QEvent::Leave:
        Q_EMIT pointerLeft();
        break;
    case QEvent::MouseMove: {
        const auto* m = static_cast<QMouseEvent*>(e);
        const Qt::MouseButtons b = m->buttons();
        const PointerEventType type = b == Qt::NoButton ? PointerEventType::MouseMoved
            : b & Qt::LeftButton                        ? PointerEventType::LeftMouseDragged
            : b & Qt::RightButton                       ? PointerEventType::RightMouseDragged
                                                        : PointerEventType::OtherMouseDragged;
        Q_EMIT pointerEvent(m->globalPosition(), type);
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        const auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::LeftButton)
            Q_EMIT pointerEvent(m->globalPosition(),
                e->type() == QEvent::MouseButtonPress ? PointerEventType::LeftMouseDown : PointerEventType::LeftMouseUp);
        break;
    }
    default:
        break;
    }
    return QQuickWindow::event(e);
}

} // namespace tavik
