#pragma once

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

namespace tavik {

class UndoCenter;

// The undo bar of the current tab: shown while the undo center holds an offer made for that tab.
// Its button (and Ctrl+Z) takes the offer and runs its undo; the offer's finish does not run.
class UndoBarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* undoCenter READ undoCenterObject WRITE setUndoCenter NOTIFY undoCenterChanged)
    Q_PROPERTY(QString currentTab READ currentTab WRITE setCurrentTab NOTIFY currentTabChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY offerChanged)
    Q_PROPERTY(QString title READ title NOTIFY offerChanged)
    // Tells a new offer from an updated one, so the bar is replaced.
    Q_PROPERTY(QString offerID READ offerID NOTIFY offerChanged)
    Q_PROPERTY(QString buttonTitle READ buttonTitle CONSTANT)
    Q_PROPERTY(QString toolTip READ toolTip CONSTANT)
    Q_PROPERTY(QString shortcut READ shortcut CONSTANT)

public:
    explicit UndoBarModel(QObject* parent = nullptr);

    QObject* undoCenterObject() const;
    void setUndoCenter(QObject* center);
    QString currentTab() const { return currentTab_; }
    void setCurrentTab(const QString& tab);

    bool shown() const { return shown_; }
    QString title() const { return title_; }
    QString offerID() const { return offerID_.isNull() ? QString() : offerID_.toString(QUuid::WithoutBraces); }

    static QString buttonTitle() { return QStringLiteral("Undo"); }
    static QString toolTip() { return QStringLiteral("Undo (Ctrl+Z)"); }
    static QString shortcut() { return QStringLiteral("Ctrl+Z"); }

    // Takes the pending offer and runs its undo; false when the bar shows nothing.
    Q_INVOKABLE bool undo();

Q_SIGNALS:
    void undoCenterChanged();
    void currentTabChanged();
    void offerChanged();

private:
    void update();

    QPointer<UndoCenter> center_;
    QMetaObject::Connection connection_;
    QString currentTab_ = QStringLiteral("home");
    bool shown_ = false;
    QString title_;
    QUuid offerID_;
};

} // namespace tavik
