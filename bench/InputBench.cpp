// CPU of the desktop-wide pointer tracking: per pointer event at 1,000 events per second, and
// while the pointer rests. Needs an X server (run under tests/notch/with-desktop with
// QT_QPA_PLATFORM=xcb).
#include "notch/MouseTracker.h"
#include "platform/PointerQuery.h"
#include "platform/XcbSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <xcb/xtest.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <time.h>

using namespace tavik;

namespace {

// The clock decides whose time is read: the process clock adds up all threads, the thread clock
// covers just the calling one.
double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A real event loop: it sleeps while nothing happens.
void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_PointerEventCpuAt1kHz(benchmark::State& state)
{
    if (!x11::qtConnection()) {
        state.SkipWithError("needs an X server (QT_QPA_PLATFORM=xcb)");
        return;
    }
    const auto pointer = makePointerQuery();
    MouseTracker tracker(*pointer);
    int seen = 0;
    QEventLoop loop;
    constexpr int kEvents = 1000;
    // Ends the loop at exactly the last expected event; seen starts again from 0 in each
    // iteration.
    tracker.onMove = [&](QPointF, PointerEventType) {
        if (++seen == kEvents)
            loop.quit();
    };
    tracker.start();
    for (auto _ : state) {
        seen = 0;
        double senderCpu = 0;
        const double before = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        // The sender has an X connection of its own and measures its own CPU time, which is later
        // taken off the process total so that the cost of producing events is not counted.
        std::thread sender([&] {
            xcb_connection_t* c = xcb_connect(nullptr, nullptr);
            const double start = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            auto next = std::chrono::steady_clock::now();
            for (int i = 0; i < kEvents; ++i) {
                // Detail 1 makes the motion relative: one pixel right on even steps, one left on
                // odd ones, so the pointer moves each time yet stays in place overall.
                xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 1, XCB_CURRENT_TIME, XCB_NONE, i % 2 ? -1 : 1, 0, 0);
                xcb_flush(c);
                // Each deadline is derived from the previous deadline, not from the current time,
                // so a late wake-up does not slow the overall rate.
                next += std::chrono::milliseconds(1);
                std::this_thread::sleep_until(next);
            }
            // Waiting for a reply makes sure the server has handled the earlier requests before
            // the connection closes.
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            senderCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
            xcb_disconnect(c);
        });
        QElapsedTimer timer;
        timer.start();
        // Sending takes about one second, so five leave ample room; after a timeout the events
        // counter shows fewer than 1000.
        QTimer guard; // in case events go missing
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(5000);
        loop.exec();
        // senderCpu is written by the thread and may be read only after the join.
        sender.join();
        const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - before - senderCpu;
        state.counters["events"] = seen;
        state.counters["cpu_us_per_event"] = cpu * 1e6 / std::max(1, seen);
        // elapsed is in milliseconds: 0.02 s of CPU over 1000 ms gives 2 percent.
        state.counters["cpu_percent_at_1kHz"] = cpu * 100 / (double(timer.elapsed()) / 1000);
    }
}
BENCHMARK(BM_PointerEventCpuAt1kHz)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_IdleCpuWhilePointerRests(benchmark::State& state)
{
    if (!x11::qtConnection()) {
        state.SkipWithError("needs an X server (QT_QPA_PLATFORM=xcb)");
        return;
    }
    const auto pointer = makePointerQuery();
    MouseTracker tracker(*pointer);
    int seen = 0;
    tracker.onMove = [&](QPointF, PointerEventType) { ++seen; };
    tracker.start();
    // Lets the work of starting up settle before the CPU time is first read.
    runEventsFor(100);
    for (auto _ : state) {
        const double before = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        runEventsFor(1000);
        // The loop runs for one second, so the CPU time in microseconds is already the figure per
        // second.
        state.counters["cpu_us_per_second"] = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - before) * 1e6;
        state.counters["events"] = seen;
    }
}
BENCHMARK(BM_IdleCpuWhilePointerRests)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
