#pragma once

#include "activity/AbsentServices.h"
#include "activity/ActivityCenter.h"
#include "activity/Announcer.h"
#include "app/core/AppSettings.h"
#include "app/core/UserDefaults.h"
#include "notch/NotchViewModel.h"

#include "ManualScheduler.h"
#include "TestViewModel.h"

#include <memory>

namespace tavik::test {

class QuietAnnouncer final : public Announcer {
public:
    void announce(const QString&, int) override {}
};

// A 200 x 32 notch in the top edge of a 1920 x 1080 screen.
inline NotchGeometry hardwareNotch()
{
    return NotchGeometry::make({QStringLiteral("screen"), 1, QRectF(0, 0, 1920, 1080), QRectF(0, 32, 1920, 1048), 32, 860.0, 860.0}, false);
}

// A virtual notch under a 24-point top panel: 190 x 24.
inline NotchGeometry virtualNotch()
{
    return NotchGeometry::make({QStringLiteral("screen"), 1, QRectF(0, 0, 1920, 1080), QRectF(0, 24, 1920, 1056), 0, std::nullopt, std::nullopt}, false);
}

// One panel's view model over a real activity center with no services behind it, on the
// manual clock, and the views of test activities.
struct NotchViewsFixture {
    explicit NotchViewsFixture(const NotchGeometry& geometry = hardwareNotch())
        : model(std::make_unique<NotchViewModel>(geometry, settings, center, scheduler))
    {
    }

    // An ongoing activity whose views are the test views: wings with "Left" and "Right", and
    // optionally a detail line ("Detail") and a minimal dot.
    LiveActivity activity(const char* id, double wingExtra = 8, LiveActivity::Priority priority = LiveActivity::Priority::Ongoing,
        bool withDetail = false, bool withMinimal = false)
    {
        const QString module = QStringLiteral("Tavik.TestViews");
        LiveActivity a;
        a.id = ActivityID(id);
        a.priority = priority;
        a.wingExtra = wingExtra;
        a.compact = ViewBuilder{module, QStringLiteral("TestWings"), &views};
        if (withDetail)
            a.detail = ViewBuilder{module, QStringLiteral("TestDetail"), &views};
        if (withMinimal)
            a.minimal = ViewBuilder{module, QStringLiteral("TestDot"), &views};
        return a;
    }
    void ongoing(const LiveActivity& a) { center.setOngoing(a, std::nullopt, nullptr); }
    // A transient activity that peeks for the alert's three seconds.
    void peek(const LiveActivity& a) { center.show(a, true); }

    ManualScheduler scheduler;
    QuietAnnouncer announcer;
    AbsentNowPlayingService nowPlaying;
    AbsentVolumeMonitor volume;
    AbsentAudioOutputs outputs;
    UserDefaults defaults{QString{}};
    AppSettings settings{defaults};
    ActivityCenter center{nowPlaying, volume, outputs, scheduler, announcer};
    TestViewModel views{QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Detail")};
    std::unique_ptr<NotchViewModel> model;
};

} // namespace tavik::test
