/*
 * Times a SystemClock running on a TimerScheduler in two ways: filling it with a batch of wake-ups
 * and cancelling them all, and calling rearmAll while a batch stays pending. Clock, scheduler and
 * notification centers are built before the timed loop, so their construction is not measured.
 */
#include "app/core/SystemClock.h"
#include "app/core/TimerScheduler.h"

#include <benchmark/benchmark.h>

using namespace tavik;

// Scheduling and then cancelling wake-ups on the app's own scheduler.
static void BM_ScheduleAndCancelWakeUps(benchmark::State& state)
{
    NotificationCenter clockChange, wake;
    TimerScheduler scheduler(&wake);
    SystemClock clock(SystemClock::systemNow(), scheduler, clockChange, wake);
    // The deadlines start an hour ahead so that no callback runs during the measurement.
    const QDateTime base = QDateTime::currentDateTimeUtc().addSecs(3600);
    std::vector<WakeUp> handles;
    handles.reserve(size_t(state.range(0)));
    for (auto _ : state) {
        // The factor 37 and the wrap at 100000 ms keep the deadlines from arriving in order: entry
        // 2702 lies 99974 ms after base, entry 2703 only 11 ms.
        for (int64_t i = 0; i < state.range(0); ++i)
            handles.push_back(clock.schedule(base.addMSecs(i * 37 % 100000), [] {}));
        for (const WakeUp& w : handles)
            w.cancel();
        handles.clear();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScheduleAndCancelWakeUps)->Arg(10000)->Unit(benchmark::kMillisecond);

// One wake pass over pending wake-ups, none of them due.
static void BM_RearmPass(benchmark::State& state)
{
    NotificationCenter clockChange, wake;
    TimerScheduler scheduler(&wake);
    SystemClock clock(SystemClock::systemNow(), scheduler, clockChange, wake);
    const QDateTime base = QDateTime::currentDateTimeUtc().addSecs(3600);
    for (int64_t i = 0; i < state.range(0); ++i)
        clock.schedule(base.addMSecs(i * 37 % 100000), [] {});
    for (auto _ : state)
        clock.rearmAll();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RearmPass)->Arg(10000)->Unit(benchmark::kMillisecond);
