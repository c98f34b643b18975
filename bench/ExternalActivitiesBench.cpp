#include "activity/AbsentServices.h"
#include "activity/ActivityCenter.h"
#include "activity/Announcer.h"
#include "activityapi/ExternalActivities.h"

#include "ManualScheduler.h"

#include <benchmark/benchmark.h>

using namespace tavik;

namespace {

class SilentAnnouncer final : public Announcer {
public:
    void announce(const QString&, int) override {}
};

// A module with a center over the manual clock, as a client's lines reach it.
struct Fixture {
    test::ManualScheduler scheduler;
    SilentAnnouncer announcer;
    AbsentNowPlayingService nowPlaying;
    AbsentVolumeMonitor volume;
    AbsentAudioOutputs outputs;
    ActivityCenter center{nowPlaying, volume, outputs, scheduler, announcer};
    ExternalActivities module{nullptr, 1800, scheduler};
    ActivitySocketServer::RequestHandler respond = ExternalActivities::responder(&module);

    Fixture()
    {
        module.start(center);
        respond(R"({"action":"start","id":"build","title":"Building","icon":"hammer.fill","progress":0})", 1);
    }
};

} // namespace

// A progress update, the line a busy client sends most: decoding, checks, the content's change
// and the time-to-live re-armed.
static void BM_ProgressUpdate(benchmark::State& state)
{
    Fixture f;
    int i = 0;
    for (auto _ : state) {
        const QByteArray line = R"({"action":"update","id":"build","progress":)" + QByteArray::number((i++ % 100) / 100.0) + "}";
        benchmark::DoNotOptimize(f.respond(line, 1));
    }
}
BENCHMARK(BM_ProgressUpdate);

// A restart of a running id: every field replaced, registered again and peeking.
static void BM_Restart(benchmark::State& state)
{
    Fixture f;
    const QByteArray line = R"({"action":"start","id":"build","title":"Building","subtitle":"12 of 80","tint":"#34C759",)"
                            R"("timer":true,"priority":"high"})";
    for (auto _ : state)
        benchmark::DoNotOptimize(f.respond(line, 1));
}
BENCHMARK(BM_Restart);
