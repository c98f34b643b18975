#include "activityapi/ActivityRequest.h"
#include "activityapi/ActivityResponse.h"
#include "activityapi/ActivitySocketServer.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

extern "C" {
struct echo_server;
echo_server* echo_server_start(const char* path);
void echo_server_stop(echo_server* server);
}

using namespace tavik;
using Clock = std::chrono::steady_clock;

namespace {

const QByteArray kRequest =
    R"({"action":"update","id":"build-42","title":"Building tavik","icon":"hammer","progress":0.42,"ttl":600})"
    "\n";

// Round trips gathered over several rounds.
struct RoundTrips {
    std::vector<double> latencies; // microseconds
    double seconds = 0;
    bool failed = false;

    void add(RoundTrips&& round)
    {
        latencies.insert(latencies.end(), round.latencies.begin(), round.latencies.end());
        seconds += round.seconds;
        failed = failed || round.failed;
    }
    double perSecond() const { return seconds > 0 ? double(latencies.size()) / seconds : 0; }
    double medianMicros()
    {
        if (latencies.empty())
            return 0;
        std::nth_element(latencies.begin(), latencies.begin() + qsizetype(latencies.size() / 2), latencies.end());
        return latencies[latencies.size() / 2];
    }
};

int connectTo(const QByteArray& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One blocking client per thread, each doing `trips` request/answer round trips. With
// `runLoop`, the calling thread runs the Qt event loop (where our server lives) meanwhile.
RoundTrips measure(const QByteArray& path, int clients, int trips, bool runLoop)
{
    std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
    std::atomic<int> running = clients;
    std::atomic<bool> failed = false;
    QEventLoop loop;
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            const int fd = connectTo(path);
            std::vector<double>& mine = latencies[size_t(c)];
            mine.reserve(size_t(trips));
            char buffer[4096];
            for (int i = 0; i < trips && fd >= 0; ++i) {
                const Clock::time_point sent = Clock::now();
                if (::send(fd, kRequest.constData(), size_t(kRequest.size()), MSG_NOSIGNAL) != kRequest.size()) {
                    failed = true;
                    break;
                }
                // Answers end in a newline; neither server sends anything else.
                for (;;) {
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0) {
                        failed = true;
                        break;
                    }
                    if (buffer[n - 1] == '\n')
                        break;
                }
                if (failed)
                    break;
                mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
            }
            if (fd < 0)
                failed = true;
            else
                ::close(fd);
            if (--running == 0 && runLoop)
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    }
    if (runLoop)
        loop.exec();
    for (std::thread& t : threads)
        t.join();
    RoundTrips result;
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const auto& l : latencies)
        result.latencies.insert(result.latencies.end(), l.begin(), l.end());
    result.failed = failed || result.latencies.empty();
    return result;
}

enum class Answer { Echo, Protocol };

// Round trips against our server and, in the same run, against the plain C echo server, in
// alternating rounds so that both meet the same machine (wake-up latencies between cores vary
// a lot from one thread placement to the next). Echo answers each line with itself (the
// server's own cost); Protocol decodes the request and encodes the response, as the activity
// socket does before it acts. Where waking a thread on another core is slow (virtual
// machines), the one-client figures depend on where the scheduler places the threads;
// `taskset -c N bench_socket` runs everything on one core.
void BM_SocketRoundTrips(benchmark::State& state)
{
    const int clients = int(state.range(0));
    const Answer answer = Answer(state.range(1));
    const int rounds = 10;
    const int tripsPerRound = clients == 1 ? 2000 : 200;
    QTemporaryDir dir;
    const QByteArray ourPath = QFile::encodeName(dir.filePath(QStringLiteral("tavik.sock")));
    const QByteArray cPath = QFile::encodeName(dir.filePath(QStringLiteral("echo.sock")));

    ActivitySocketServer server(QString::fromUtf8(ourPath), 64);
    if (answer == Answer::Echo)
        server.setOnRequest([](const QByteArray& line, ActivitySocketServer::ClientID) { return std::optional<QByteArray>(line); });
    else
        server.setOnRequest([](const QByteArray& line, ActivitySocketServer::ClientID) {
            const auto decoded = ActivityRequest::decode(line);
            if (const auto* error = std::get_if<ActivityAPIError>(&decoded))
                return std::optional<QByteArray>(ActivityResponse::failure(error->message).encode());
            return std::optional<QByteArray>(ActivityResponse::success().encode());
        });
    if (!server.start()) {
        state.SkipWithError("the server does not listen");
        return;
    }
    echo_server* echo = echo_server_start(cPath.constData());
    if (!echo) {
        state.SkipWithError("the C echo server does not listen");
        return;
    }
    // Warm both up.
    measure(ourPath, clients, 100, true);
    measure(cPath, clients, 100, false);

    RoundTrips ours, plain;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            plain.add(measure(cPath, clients, tripsPerRound, false));
            ours.add(measure(ourPath, clients, tripsPerRound, true));
        }
    }
    echo_server_stop(echo);
    server.stop();
    if (ours.failed || plain.failed) {
        state.SkipWithError("a client failed");
        return;
    }
    const double oursMedian = ours.medianMicros(), plainMedian = plain.medianMicros();
    state.counters["tavik_rt_per_s"] = ours.perSecond();
    state.counters["c_echo_rt_per_s"] = plain.perSecond();
    state.counters["rt_per_s_ratio"] = ours.perSecond() / plain.perSecond();
    state.counters["tavik_median_us"] = oursMedian;
    state.counters["c_echo_median_us"] = plainMedian;
    state.counters["median_ratio"] = oursMedian / plainMedian;
}
BENCHMARK(BM_SocketRoundTrips)
    ->ArgNames({"clients", "protocol"})
    ->Args({1, int(Answer::Echo)})
    ->Args({1, int(Answer::Protocol)})
    ->Args({32, int(Answer::Echo)})
    ->Args({32, int(Answer::Protocol)})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
