#pragma once

#include <QString>

#include <functional>

namespace tavik {

// A module's sample presentation, for the status menu and the "RunPreview" launch switch.
struct ActivityPreview {
    QString title;
    // Shows the sample through the activity center.
    std::function<void()> show;
};

} // namespace tavik
