#pragma once

#include "notch/NotchTextField.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tavik {

class NotchPanel;

// The text field contract in QML: wrap a field's input in it, and the input gets the panel's
// keyboard when the notch asks for it or when it is clicked.
//
//     NotchTextField { TextField { focus: true } }
class NotchTextFieldItem : public QQuickItem, public NotchTextField {
    Q_OBJECT
    Q_INTERFACES(tavik::NotchTextField)
    QML_NAMED_ELEMENT(NotchTextField)

public:
    explicit NotchTextFieldItem(QQuickItem* parent = nullptr);
    ~NotchTextFieldItem() override;

    void focus() override;

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool childMouseEventFilter(QQuickItem* item, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void focusAt(quint32 eventTime);
    NotchPanel* panel() const;

    QPointer<NotchPanel> registeredWith_;
};

} // namespace tavik
