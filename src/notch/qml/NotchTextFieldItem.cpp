#include "NotchTextFieldItem.h"

#include "notch/NotchPanel.h"

#include <QMouseEvent>

namespace tavik {

NotchTextFieldItem::NotchTextFieldItem(QQuickItem* parent) : QQuickItem(parent)
{
    // The wrapped input keeps its own focus inside; focusing the field focuses it.
    setFlag(ItemIsFocusScope);
    setFiltersChildMouseEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

NotchTextFieldItem::~NotchTextFieldItem()
{
    if (registeredWith_)
        registeredWith_->clearTextField(this);
}

NotchPanel* NotchTextFieldItem::panel() const { return qobject_cast<NotchPanel*>(window()); }

void NotchTextFieldItem::focus() { focusAt(0); }

void NotchTextFieldItem::focusAt(quint32 eventTime)
{
    NotchPanel* p = panel();
    if (!p)
        return;
    p->setAllowsKey(true);
    p->makeKeyWindow(eventTime);
    forceActiveFocus(Qt::OtherFocusReason);
}

void NotchTextFieldItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange)
        return;
    if (registeredWith_)
        registeredWith_->clearTextField(this);
    registeredWith_ = qobject_cast<NotchPanel*>(value.window);
    if (!registeredWith_)
        return;
    registeredWith_->setTextField(this);
    // An open request asked for the keyboard before this field existed.
    if (registeredWith_->keyboardRequested()) {
        registeredWith_->setKeyboardRequested(false);
        focus();
    }
}

bool NotchTextFieldItem::childMouseEventFilter(QQuickItem* item, QEvent* event)
{
    // Before the input's own handling, which then sees the press as usual.
    if (event->type() == QEvent::MouseButtonPress)
        focusAt(quint32(static_cast<QMouseEvent*>(event)->timestamp()));
    return QQuickItem::childMouseEventFilter(item, event);
}

void NotchTextFieldItem::mousePressEvent(QMouseEvent* event)
{
    focusAt(quint32(event->timestamp()));
    event->accept();
}

} // namespace tavik
