/*
 * Gives tests a whole notch world built on fakes: helpers make tabs and activities, and one struct
 * wires the services, settings, activity center and view model together. A test changes a fake's
 * public field and then emits the matching signal itself, because setting the field notifies
 * nobody.
 */
#pragma once

#include "activity/ActivityCenter.h"
#include "app/core/AppSettings.h"
#include "app/core/UserDefaults.h"
#include "notch/NotchViewModel.h"

#include "ManualScheduler.h"
#include "NotchFakes.h"

namespace tavik::test {

// Now playing with a track or not, an unavailable reason and artwork as the test sets them.
class ExpandedNowPlaying final : public AbstractNowPlayingService {
    Q_OBJECT

public:
    bool hasTrack = false;
    std::optional<QString> reason;
    QImage artwork;

    // Non-null only says that there is a track: the address is this fake's own, with no
    // NowPlayingInfo behind it, so callers may test it but not read through it.
    const NowPlayingInfo* info() const override { return hasTrack ? reinterpret_cast<const NowPlayingInfo*>(this) : nullptr; }
    QImage ambientArtwork() const override { return artwork; }
    std::optional<QString> unavailableReason() const override { return reason; }
    void send(NowPlayingCommand) override {}
    void togglePlayPause() override {}
};

inline NotchTab makeTab(const QString& id, bool scrolls = false, bool brief = false)
{
    NotchTab t;
    t.id = id;
    t.title = id.toUpper();
    t.symbol = QStringLiteral("bell.fill");
    t.scrollsContent = scrolls;
    t.isBrief = brief;
    return t;
}

inline LiveActivity makeActivity(const QString& id, LiveActivity::Priority p, double wingExtra = 0)
{
    LiveActivity a;
    a.id = ActivityID(id);
    a.priority = p;
    a.wingExtra = wingExtra;
    a.compact = ViewBuilder{QStringLiteral("Tavik.TestViews"), QStringLiteral("TestWings"), {}};
    return a;
}

// A hardware notch of the given closed size on a 1600 x 1000 screen, and everything its view
// model reads.
struct ExpandedWorld {
    explicit ExpandedWorld(QSizeF closed = {185, 32})
        : model(NotchGeometry{NotchGeometry::Kind::Hardware, QRectF(0, 0, 1600, 1000), closed}, settings, center, scheduler)
    {
    }

    // Members are built in this order. The center takes the services and the scheduler, settings
    // takes defaults, and the model takes settings, center and scheduler, so each must stay below
    // what it uses.
    ManualScheduler scheduler;
    SilentAnnouncer announcer;
    ExpandedNowPlaying nowPlaying;
    FakeVolume volume;
    AbsentAudioOutputs outputs;
    UserDefaults defaults{QString{}};
    AppSettings settings{defaults};
    ActivityCenter center{nowPlaying, volume, outputs, scheduler, announcer};
    NotchViewModel model;
};

} // namespace tavik::test
