/*
 * Measures what pointer moves cost when several NotchViewModel objects receive every one of them.
 * The models share one settings object, one activity center and one manual scheduler, and the
 * center holds a single ongoing activity. Each iteration feeds in the moves first and then
 * advances the scheduler, so timed work that the moves left behind is part of the measurement.
 */
#include "activity/AbsentServices.h"
#include "activity/ActivityCenter.h"
#include "activity/Announcer.h"
#include "app/core/AppSettings.h"
#include "app/core/UserDefaults.h"
#include "notch/NotchViewModel.h"

#include "ManualScheduler.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace tavik;

namespace {
class QuietAnnouncer final : public Announcer {
public:
    void announce(const QString&, int) override {}
};
} // namespace

// One second of pointer moves (1,000 events) handed to three notches, as the notch manager does:
// most moves are far from every notch, some cross one.
static void BM_PointerMovesThreeNotches(benchmark::State& state)
{
    test::ManualScheduler scheduler;
    QuietAnnouncer announcer;
    AbsentNowPlayingService nowPlaying;
    AbsentVolumeMonitor volume;
    AbsentAudioOutputs outputs;
    UserDefaults defaults{QString{}};
    AppSettings settings{defaults};
    ActivityCenter center{nowPlaying, volume, outputs, scheduler, announcer};
    LiveActivity a;
    a.id = ActivityID(QStringLiteral("music"));
    a.priority = LiveActivity::Priority::Ongoing;
    center.setOngoing(a, std::nullopt, [] { return true; });
    std::vector<std::unique_ptr<NotchViewModel>> models;
    for (int i = 0; i < 3; ++i) {
        // Three screens side by side, each with a 28 pixel strip at the top left out of its second
        // rectangle.
        ScreenInfo s{QStringLiteral("s%1").arg(i), quint32(i), QRectF(i * 1920, 0, 1920, 1080), QRectF(i * 1920, 28, 1920, 1052)};
        models.push_back(std::make_unique<NotchViewModel>(NotchGeometry::make(s, false), settings, center, scheduler));
    }
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // x sweeps all three screens and wraps once, at i = 823, where 5761 becomes 1; y stays
            // within the top 200 pixels.
            const QPointF p((i * 7) % 5760, (i * 13) % 200);
            for (auto& m : models)
                m->mouseMoved(NotchDropTarget::Interest::None, p);
        }
        scheduler.advance(std::chrono::seconds(1));
    }
    // 1000 moves times three models.
    state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(BM_PointerMovesThreeNotches)->Unit(benchmark::kMicrosecond);
