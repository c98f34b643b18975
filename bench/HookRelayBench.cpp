// One hook relay as Claude Code runs it: start the notch tool with the hook input on a pipe, let
// it connect, send and get its answer, and wait for its exit; each run is paired with a start
// of /bin/true made the same way, which is what the relay adds to.
#include "activityapi/ActivitySocketServer.h"
#include "claude/link/ClaudeHookServer.h"

#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace tavik;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kInput =
    R"({"session_id":"4f3c2a1e-9b7d-4c55-8a21-0d6e5f4b3a29","transcript_path":"/home/user/.claude/projects/-home-user-src/4f3c2a1e.jsonl",)"
    R"("cwd":"/home/user/src","permission_mode":"default","hook_event_name":"PreToolUse","tool_name":"Bash",)"
    R"("tool_input":{"command":"ninja -C build -j8 && ctest --test-dir build","description":"Build and run the tests"},)"
    R"("tool_use_id":"toolu_01A2B3C4D5E6F7G8H9"})";

// The hook server on a thread of its own, so that the main thread can wait for the children.
class ServerThread final : public QThread {
public:
    explicit ServerThread(QString path) : path_(std::move(path)) {}
    // Counted on the server thread and compared on the main thread, hence atomic.
    std::atomic<int> events{0};
    QSemaphore ready;

protected:
    void run() override
    {
        // Built inside run so that the server is created, used and destroyed on this thread, whose
        // event loop is the exec below.
        ClaudeHookServer hooks(std::make_unique<ActivitySocketServer>(path_, ClaudeHookServer::kMaxClients));
        hooks.setOnEvent([this](const ClaudeHookMessage&, std::optional<ClaudeHookServer::ConnectionID>) { ++events; });
        hooks.start();
        // Released after start, so whoever acquires it launches no client before the server has
        // been started.
        ready.release();
        exec();
    }

private:
    QString path_;
};

// Starts `program`, feeds it the input, drains its output and waits for its exit; microseconds.
double spawnAndWait(const char* program, char* const argv[], char* const envp[], bool* ok)
{
    int in[2], out[2];
    // Close-on-exec keeps the original descriptors out of the child, which gets only the copies
    // made by dup2 as its stdin and stdout. A child holding the write end of its own stdin would
    // never see the end of the input.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        *ok = false;
        return 0;
    }
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, in[0], 0);
    posix_spawn_file_actions_adddup2(&files, out[1], 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    // An ignored signal stays ignored across exec, and the benchmark ignores SIGPIPE. The child
    // therefore starts with nothing blocked and every signal at its default action.
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    // The pipes and spawn attributes are ready by now, so the time covers the spawn, the exchange
    // over the pipes and the exit.
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    // posix_spawn returns an error number, 0 for success. The parent then drops its copies of the
    // child's ends; while it held out[1], the read loop below would never reach the end of the
    // output.
    const int spawned = ::posix_spawn(&pid, program, &files, &attributes, argv, envp);
    ::close(in[0]);
    ::close(out[1]);
    // The input is a few hundred bytes and fits in the pipe's buffer, so this write does not wait
    // for the child to read.
    if (spawned == 0) {
        [[maybe_unused]] ssize_t written = ::write(in[1], kInput.data(), kInput.size());
    }
    ::close(in[1]);
    char buffer[4096];
    // Draining comes before waitpid, because a child blocked on a full output pipe would never
    // exit.
    while (::read(out[0], buffer, sizeof buffer) > 0) {
    }
    ::close(out[0]);
    int status = 0;
    if (spawned == 0)
        ::waitpid(pid, &status, 0);
    const double micros = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    *ok = spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return micros;
}

// Takes a copy because nth_element reorders the values. An empty list gives 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    // For 1000 values, 0.5 picks index 500 and 0.99 index 990 in sorted order; the minimum keeps p
    // = 1 on the last element.
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size())));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
    return values[at];
}

void BM_HookRelay(benchmark::State& state)
{
    // /bin/true does not read the input it is given.
    std::signal(SIGPIPE, SIG_IGN);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("claude.sock"));
    ServerThread server(path);
    server.start();
    server.ready.acquire();

    const std::string socketVariable = "NOTCH_CLAUDE_SOCKET=" + path.toStdString();
    const std::string configVariable = "CLAUDE_CONFIG_DIR=" + dir.filePath(QStringLiteral("config")).toStdString();
    std::vector<std::string> envStrings;
    // Variables of these two families from the caller's environment are left out, so the children
    // see only the socket and the configuration directory set here.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "NOTCH_", 6) != 0 && std::strncmp(*e, "CLAUDE_", 7) != 0)
            envStrings.emplace_back(*e);
    envStrings.push_back(socketVariable);
    envStrings.push_back(configVariable);
    // The pointers refer into envStrings, so they are collected after its last push_back; a later
    // one could move the strings and leave them dangling.
    std::vector<char*> envp;
    for (std::string& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    char tool[] = TAVIK_NOTCH_TOOL;
    char hook[] = "claude-hook";
    char* toolArgv[] = {tool, hook, nullptr};
    char bare[] = "/bin/true";
    char* bareArgv[] = {bare, hook, nullptr};

    std::vector<double> relays, bares, added;
    bool ok = true;
    // Each relay is followed at once by its plain start, so both meet similar machine load. The
    // added figures are percentiles of the differences within pairs, not differences between two
    // percentiles.
    for (auto _ : state) {
        bool relayOK = false, bareOK = false;
        const double relay = spawnAndWait(tool, toolArgv, envp.data(), &relayOK);
        const double plain = spawnAndWait(bare, bareArgv, envp.data(), &bareOK);
        ok = ok && relayOK && bareOK;
        relays.push_back(relay);
        bares.push_back(plain);
        added.push_back(relay - plain);
        // The reported time is the relay's alone, in seconds: 2500 microseconds become 0.0025.
        state.SetIterationTime(relay / 1e6);
    }
    server.quit();
    server.wait();
    // The server thread has finished, so the count is final. It must equal the number of relays,
    // since /bin/true sends no event.
    if (!ok || server.events != int(relays.size())) {
        state.SkipWithError("a relay failed or an event did not arrive");
        return;
    }
    state.counters["relay_median_us"] = percentile(relays, 0.5);
    state.counters["relay_p99_us"] = percentile(relays, 0.99);
    state.counters["true_median_us"] = percentile(bares, 0.5);
    state.counters["true_p99_us"] = percentile(bares, 0.99);
    state.counters["added_median_us"] = percentile(added, 0.5);
    state.counters["added_p99_us"] = percentile(added, 0.99);
}

} // namespace

// Manual time makes the library use the value given to SetIterationTime instead of the whole loop
// body, which also holds the plain start.
BENCHMARK(BM_HookRelay)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);
