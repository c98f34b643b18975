#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tavik {

// One entry of a header button's menu (or of a status-menu submenu built from the same items).
struct NotchMenuItem {
    QString title;
    bool isChecked = false;
    std::optional<QString> symbol;
    // Absent for inert items, which show disabled.
    std::function<void()> action;
    // A separator line; every other field is ignored.
    bool isSeparator = false;
    // A section heading; only the title is used.
    bool isHeading = false;
};

// A small toggle button a module places in the header row of the open notch, identified by `id`.
struct NotchHeaderButton {
    QString id;
    // Its accessibility label and the start of the options button's label.
    QString title;
    QString symbol;
    // The symbol's colour while the feature is on.
    QColor tint;
    // Asked at every render.
    std::function<bool()> isOn;
    // The hover label and accessibility hint; asked at every render.
    std::function<QString()> label;
    std::function<void()> action;
    // When present the button gets an options chevron; the list is built anew at every opening.
    std::function<QList<NotchMenuItem>()> menu;
};

} // namespace tavik
