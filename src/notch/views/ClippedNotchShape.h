#pragma once

#include "notch/style/NotchShapeItem.h"

namespace tavik {

// A NotchShape that paints only inside its outline: of a border centred on the outline, only the
// inner half shows, as it does on the clipped notch whatever the renderer.
class ClippedNotchShape : public NotchShapeItem {
    Q_OBJECT
    QML_ELEMENT

public:
    using NotchShapeItem::NotchShapeItem;
    void paint(QPainter* painter) override;
};

} // namespace tavik
