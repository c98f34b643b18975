#pragma once

#include "activity/ActivityID.h"
#include "activity/ViewBuilder.h"

#include <QObject>

#include <optional>

namespace tavik {

// One thing that can appear in the closed or peeking notch. The builders are data: the notch
// views load them each time they render; nothing of the view is kept in the record.
//
// The compact view is loaded with the notch's CompactLayout in its `layout` property.
struct LiveActivity {
    Q_GADGET
    Q_PROPERTY(QString id READ idText)
    Q_PROPERTY(tavik::LiveActivity::Priority priority MEMBER priority)
    Q_PROPERTY(double wingExtra MEMBER wingExtra)
    Q_PROPERTY(tavik::ViewBuilder compact MEMBER compact)
    Q_PROPERTY(bool hasDetail READ hasDetail)
    Q_PROPERTY(tavik::ViewBuilder detail READ detailOrEmpty)
    Q_PROPERTY(bool hasMinimal READ hasMinimal)
    Q_PROPERTY(tavik::ViewBuilder minimal READ minimalOrEmpty)

public:
    // Ordered by raw value; the heads-up level pre-empts everything below it.
    enum class Priority { Background = 0, Ongoing = 1, Indicator = 2, Alert = 3, Hud = 4 };
    Q_ENUM(Priority)

    // A raw value outside 0...4 is no priority.
    static std::optional<Priority> priorityFromRawValue(int raw)
    {
        if (raw < int(Priority::Background) || raw > int(Priority::Hud))
            return std::nullopt;
        return Priority(raw);
    }

    ActivityID id;
    Priority priority = Priority::Background;
    // Extra width of each wing, in points.
    double wingExtra = 0;
    ViewBuilder compact;
    std::optional<ViewBuilder> detail;
    // Only an activity with a minimal form can be the second one of the closed notch.
    std::optional<ViewBuilder> minimal;

    QString idText() const { return id.rawValue; }
    bool hasDetail() const { return detail.has_value(); }
    bool hasMinimal() const { return minimal.has_value(); }
    ViewBuilder detailOrEmpty() const { return detail.value_or(ViewBuilder{}); }
    ViewBuilder minimalOrEmpty() const { return minimal.value_or(ViewBuilder{}); }

    bool operator==(const LiveActivity&) const = default;
};

} // namespace tavik
