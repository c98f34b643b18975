/*
 * Looks up the outline, shadow and rim numbers for a notch form.
 */
#include "NotchFormStyle.h"

#include <algorithm>

namespace tavik {

NotchFormStyle NotchFormStyle::of(NotchForm form, qreal currentHeight)
{
    switch (form) {
    case NotchForm::Open: return {{14, 32}, 0.5, 20, 10, 1};
    case NotchForm::Peek: return {{8, 18}, 0.5, 12, 5, 1};
    case NotchForm::Closed: break;
    }
    // At height 20 the bottom radius is 8; from height 30 on it stays at 12.
    return {{6, std::min(0.4 * currentHeight, 12.0)}, 0, 12, 5, 0};
}

NotchFormStyle NotchFormStyles::style(Form form, qreal currentHeight) const
{
    return NotchFormStyle::of(form, currentHeight);
}

} // namespace tavik
