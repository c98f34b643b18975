#include "activity/AbsentServices.h"
#include "activity/ActivityCenter.h"
#include "activity/Announcer.h"

#include "ManualScheduler.h"

#include <benchmark/benchmark.h>

using namespace tavik;
using Priority = LiveActivity::Priority;

namespace {

class SilentAnnouncer final : public Announcer {
public:
    void announce(const QString&, int) override {}
};

// A center over the absent services and a manual clock.
struct Hub {
    test::ManualScheduler scheduler;
    SilentAnnouncer announcer;
    AbsentNowPlayingService nowPlaying;
    AbsentVolumeMonitor volume;
    AbsentAudioOutputs outputs;
    ActivityCenter center{nowPlaying, volume, outputs, scheduler, announcer};
};

LiveActivity activity(const QString& id, Priority priority, bool minimal = true)
{
    LiveActivity a;
    a.id = ActivityID(id);
    a.priority = priority;
    a.compact = {QStringLiteral("Tavik.Bench"), QStringLiteral("Wings"), {}};
    if (minimal)
        a.minimal = a.compact;
    return a;
}

Priority cycling(int64_t i) { return Priority(int(i % 4)); }

// n active ongoing activities, a peeking transient among them.
void fillOngoing(Hub& hub, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        hub.center.setOngoing(activity(QStringLiteral("ongoing.%1").arg(i), cycling(i)),
            QStringLiteral("tab.%1").arg(i), [] { return true; });
}

void fillTabs(Hub& hub, int64_t n)
{
    for (int64_t i = 0; i < n; ++i) {
        NotchTab tab;
        tab.id = QStringLiteral("tab.%1").arg(i);
        tab.isBrief = i % 3 == 0;
        tab.needsAttention = [i, n] { return i == n - 1; };
        // Every other tab is hidden, so ongoing activities often name one that is not visible.
        hub.center.addTab(tab, [i] { return i % 2 == 1; });
    }
}

// What one render of the closed notch asks.
void BM_ClosedNotchReaders(benchmark::State& state)
{
    Hub hub;
    fillOngoing(hub, state.range(0));
    hub.center.show(activity(QStringLiteral("ongoing.3"), Priority::Alert), true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(hub.center.topOngoing());
        benchmark::DoNotOptimize(hub.center.secondaryOngoing());
        benchmark::DoNotOptimize(hub.center.isPeeking());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ClosedNotchReaders)->RangeMultiplier(10)->Range(10, 1000)->Complexity(benchmark::oN);

// What opening the notch asks: the tab row, the attention tab and the ongoing tab. The ongoing
// activities all share one priority and half of them name hidden tabs, so every one of them is
// looked up.
void BM_OpenNotchReaders(benchmark::State& state)
{
    Hub hub;
    const int64_t n = state.range(0);
    fillTabs(hub, n);
    for (int64_t i = 0; i < n; ++i)
        hub.center.setOngoing(activity(QStringLiteral("ongoing.%1").arg(i), Priority::Ongoing),
            QStringLiteral("tab.%1").arg(i % 2 == 0 ? i : n - 1), [] { return true; });
    for (auto _ : state) {
        benchmark::DoNotOptimize(hub.center.visibleTabs());
        benchmark::DoNotOptimize(hub.center.attentionTab());
        benchmark::DoNotOptimize(hub.center.ongoingTab());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_OpenNotchReaders)->RangeMultiplier(10)->Range(10, 1000)->Complexity(benchmark::oN);

// A module updating what it shows: re-registering an activity in the middle of the list.
void BM_SetOngoingInPlace(benchmark::State& state)
{
    Hub hub;
    fillOngoing(hub, state.range(0));
    const LiveActivity middle = activity(QStringLiteral("ongoing.%1").arg(state.range(0) / 2), Priority::Indicator);
    for (auto _ : state)
        hub.center.setOngoing(middle, std::nullopt, [] { return true; });
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SetOngoingInPlace)->RangeMultiplier(10)->Range(10, 1000)->Complexity(benchmark::oN);

// One show appended behind n waiting requests, then the showing one ended so the next comes up:
// the queue keeps its length. Neither step walks the queue.
void BM_ShowAndAdvanceWithWaiting(benchmark::State& state)
{
    Hub hub;
    const int64_t n = state.range(0);
    for (int64_t i = 0; i <= n; ++i)
        hub.center.show(activity(QStringLiteral("alert.%1").arg(i), Priority::Alert));
    int64_t next = n + 1;
    for (auto _ : state) {
        hub.center.show(activity(QStringLiteral("alert.%1").arg(next++), Priority::Alert));
        hub.center.dismiss(hub.center.transient()->id);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ShowAndAdvanceWithWaiting)->RangeMultiplier(10)->Range(10, 1000)->Complexity(benchmark::o1);

// Expiries running the queue down: n waiting requests, each presented when the one before it
// expires.
void BM_ExpireThroughWaiting(benchmark::State& state)
{
    const int64_t n = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        auto hub = std::make_unique<Hub>();
        for (int64_t i = 0; i <= n; ++i)
            hub->center.show(activity(QStringLiteral("alert.%1").arg(i), Priority::Alert));
        state.ResumeTiming();
        hub->scheduler.advance(ActivityCenter::kAlertDuration * (n + 1));
        benchmark::DoNotOptimize(hub->center.transient());
        state.PauseTiming();
        hub.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_ExpireThroughWaiting)->RangeMultiplier(10)->Range(10, 1000)->Complexity(benchmark::oN);

// A heads-up pre-empting the showing alert, which goes back to the front of n waiting requests,
// then ending so the alert returns.
void BM_HudPreemptsWithWaiting(benchmark::State& state)
{
    Hub hub;
    const int64_t n = state.range(0);
    for (int64_t i = 0; i <= n; ++i)
        hub.center.show(activity(QStringLiteral("alert.%1").arg(i), Priority::Alert));
    const LiveActivity hud = activity(QStringLiteral("volume"), Priority::Hud);
    for (auto _ : state) {
        hub.center.show(hud);
        hub.center.dismiss(hud.id);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_HudPreemptsWithWaiting)->RangeMultiplier(10)->Range(10, 1000)->Complexity(benchmark::o1);

} // namespace
