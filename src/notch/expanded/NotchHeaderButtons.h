#pragma once

#include "activity/NotchHeaderButton.h"
#include "app/core/Scheduler.h"

#include <QAbstractListModel>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace tavik {

// The visible header buttons of the open notch, with what each one shows: the filled symbol in
// its tint while on, the plain one otherwise, the options chevron when it has a menu. The
// callbacks (on, label) are asked again at every update.
class NotchHeaderButtons final : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // One of the buttons' menus is open: the notch should stay open meanwhile, even when the
    // pointer leaves it for the menu.
    Q_PROPERTY(bool menuOpen READ menuOpen NOTIFY menuOpenChanged)

public:
    static constexpr double kSymbolWidth = 30;
    static constexpr double kChevronWidth = 11;
    static constexpr double kHeight = 24;

    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        SymbolRole,     // the variant to draw
        IsOnRole,
        TintRole,
        LabelRole,
        HasMenuRole,
        RowWidthRole,
        AccessibleValueRole, // "On" or "Off"
        OptionsNameRole,     // the chevron's accessibility label
    };

    using QAbstractListModel::QAbstractListModel;

    int count() const { return int(buttons_.size()); }
    bool menuOpen() const { return openMenus_ > 0; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count(); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Replaces the buttons; rows whose id stays keep their delegates.
    void update(const QList<NotchHeaderButton>& buttons);

    // The symbol drawn for a button: its filled variant while on, when there is one.
    static QString symbolFor(const QString& symbol, bool on);
    static double rowWidth(const NotchHeaderButton& button);

    Q_INVOKABLE void activate(int row);
    // Pops the button's menu up 4 points below the item (the whole row), or at the pointer.
    Q_INVOKABLE void openMenu(int row, QQuickItem* anchor);

Q_SIGNALS:
    void countChanged();
    void menuOpenChanged();

private:
    void countMenu(int change);

    QList<NotchHeaderButton> buttons_;
    int openMenus_ = 0;
};

// The hover label of one header button: shown once the pointer has rested 250 ms on the button
// group, hidden at once when it leaves or the options menu opens.
class HeaderButtonHover : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hovering READ hovering WRITE setHovering NOTIFY hoveringChanged)
    Q_PROPERTY(bool showsLabel READ showsLabel NOTIFY showsLabelChanged)

public:
    static constexpr Duration kLabelDelay = std::chrono::milliseconds(250);

    // Without a scheduler the app's shared one is used.
    explicit HeaderButtonHover(QObject* parent = nullptr);
    explicit HeaderButtonHover(Scheduler& scheduler, QObject* parent = nullptr);

    bool hovering() const { return hovering_; }
    void setHovering(bool hovering);
    bool showsLabel() const { return showsLabel_; }

Q_SIGNALS:
    void hoveringChanged();
    void showsLabelChanged();

private:
    void setShowsLabel(bool shows);

    Scheduler& scheduler_;
    bool hovering_ = false;
    bool showsLabel_ = false;
    ScopedTask wait_;
};

} // namespace tavik
