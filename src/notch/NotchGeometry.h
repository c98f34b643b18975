#pragma once

#include "app/core/EnumStrings.h"
#include "platform/ScreenList.h"

#include <QRectF>
#include <QSizeF>

namespace tavik {

// Where one screen's notch sits and how large the closed notch is.
struct NotchGeometry {
    enum class Kind { Hardware, Simulated, Virtual };

    Kind kind = Kind::Virtual;
    QRectF screenFrame; // Qt's global coordinates
    QSizeF closedSize;

    // A camera housing gives a notch of its size; otherwise a simulated laptop-sized one
    // (simulateNotch) or a virtual one as tall as the top panel (24 without one).
    static NotchGeometry make(const ScreenInfo& screen, bool simulate);

    bool operator==(const NotchGeometry& o) const
    {
        return kind == o.kind && screenFrame == o.screenFrame && closedSize == o.closedSize;
    }
};

template <> struct EnumStrings<NotchGeometry::Kind> {
    static constexpr std::array table{
        std::pair{NotchGeometry::Kind::Hardware, "hardware"},
        std::pair{NotchGeometry::Kind::Simulated, "simulated"},
        std::pair{NotchGeometry::Kind::Virtual, "virtual"},
    };
};

} // namespace tavik
