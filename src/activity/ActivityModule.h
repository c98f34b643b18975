#pragma once

#include "activity/ActivityPreview.h"

#include <QList>

namespace tavik {

class ActivityCenter;

// The interface of every feature module. Modules are QObjects living on the main thread.
class ActivityModule {
public:
    virtual ~ActivityModule() = default;

    // Called once at start-up, after the activity center and the notch manager exist. A module
    // keeps the center in a QPointer and registers what it shows, installs its observers and
    // starts its sources.
    virtual void start(ActivityCenter& center) = 0;
    // Called once when the application terminates, also on modules that were never started:
    // it must then do nothing harmful.
    virtual void stop() = 0;
    virtual QList<ActivityPreview> previews() const { return {}; }
};

} // namespace tavik
