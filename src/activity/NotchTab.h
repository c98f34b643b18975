#pragma once

#include "activity/ViewBuilder.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tavik {

// One tab of the open notch, identified by `id`.
struct NotchTab {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QImage image MEMBER image)
    Q_PROPERTY(bool isUrgent MEMBER isUrgent)
    Q_PROPERTY(bool scrollsContent MEMBER scrollsContent)
    Q_PROPERTY(bool isBrief MEMBER isBrief)
    Q_PROPERTY(tavik::ViewBuilder content MEMBER content)

public:
    // Also the name that open requests, drop targets and ongoing activities use for the tab.
    QString id;
    QString title;
    // A system symbol name for the tab button.
    QString symbol;
    // Drawn instead of the symbol; a null image is none.
    QImage image;
    // Asked on every read; a missing test never asks for attention.
    std::function<bool()> needsAttention;
    // Among tabs that need attention, an urgent one is chosen first.
    bool isUrgent = false;
    // The content scrolls by itself.
    bool scrollsContent = false;
    // Asked on every render; a missing closure is no footer.
    std::function<std::optional<ViewBuilder>()> footer;
    // Brief tabs are listed after all the others.
    bool isBrief = false;
    ViewBuilder content;

    bool asksForAttention() const { return needsAttention && needsAttention(); }
    std::optional<ViewBuilder> currentFooter() const { return footer ? footer() : std::nullopt; }
};

} // namespace tavik
