#include "claude/link/ClaudeSessionWatcher.h"

#include "app/core/ChildProcess.h"
#include "app/core/Log.h"
#include "claude/link/ClaudeCLI.h"
#include "claude/link/FolderWatch.h"

#include "FakeClaude.h"
#include "ManualScheduler.h"

#include <QProcess>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <deque>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavik;
using tavik::test::waitUntil;
using Records = QList<ClaudeAgentRecord>;

namespace {

// Has to match what listing() writes for the same record, since tests compare parsed records with
// these for equality. That is why the status is Busy and startedAt is a whole number of fixed
// value.
ClaudeAgentRecord agent(qint32 pid, const char* session = "s")
{
    return {pid, QStringLiteral("/work"), QStringLiteral("interactive"), 1797628740395.0, QString::fromLatin1(session),
        std::nullopt, ClaudeAgentRecord::Status::Busy, std::nullopt};
}

// Writes the status as a fixed "busy" and leaves out the optional fields, so only records shaped
// like those of agent() come back equal. Strings go in unescaped and must hold no quotes or
// backslashes.
QByteArray listing(const Records& records)
{
    QByteArray out = "[";
    for (const ClaudeAgentRecord& r : records) {
        // A size above 1 means a record already follows the opening bracket.
        if (out.size() > 1)
            out += ",";
        // The cast to qint64 gives startedAt as plain digits. A double could be put in exponent
        // form and lose its last digits, and the parsed record would then differ.
        out += QStringLiteral(R"({"pid":%1,"cwd":"%2","kind":"%3","startedAt":%4,"sessionId":"%5","status":"busy"})")
                   .arg(r.pid)
                   .arg(r.cwd, r.kind)
                   .arg(qint64(r.startedAt))
                   .arg(r.sessionId)
                   .toUtf8();
    }
    return out + "]";
}

// A child that stands for a running Claude Code process.
class LiveAgent {
public:
    // The watcher drops records whose process isn't running, so a record that should survive needs
    // a real pid. Waiting for the start makes pid() valid as soon as the constructor returns.
    LiveAgent()
    {
        prepareChildProcess(process_);
        process_.start(QStringLiteral("sleep"), {QStringLiteral("120")});
        process_.waitForStarted();
    }
    ~LiveAgent() { end(); }
    qint32 pid() const { return qint32(process_.processId()); }
    // May be called twice, as the destructor calls it again after a test has. Waiting also reaps
    // the child, so no zombie stays behind. Afterwards pid() gives 0, so build expected records
    // from it before ending the process.
    void end()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

private:
    QProcess process_;
};

class ClaudeSessionWatcherTest : public ::testing::Test {
protected:
    void SetUp() override { fake.setStdout("[]"); }

    // Reads the sessions path at the time of the call, so a test that wants another folder sets it
    // first. The callback is in place before start() so that the first report is caught. A second
    // call replaces the watcher but keeps the earlier reports.
    ClaudeSessionWatcher& make()
    {
        watcher = std::make_unique<ClaudeSessionWatcher>(cli, sessions, scheduler);
        watcher->setOnChange([this](const Records& records) { reports.push_back(records); });
        return *watcher;
    }

    // Lets every listing in flight finish and its result arrive.
    void settle()
    {
        // One round waits for the pool's work and then delivers its queued results. A delivered
        // result can start further work, hence more than one round.
        for (int i = 0; i < 3; ++i) {
            QThreadPool::globalInstance()->waitForDone(20000);
            QCoreApplication::processEvents();
        }
    }

    // Waits for the kernel's events to schedule a refresh, then lets it fall due.
    bool refreshFollows()
    {
        // Returns false when the wait runs out with nothing scheduled, so callers can tell a
        // missed event from a listing that changed nothing.
        if (!waitUntil([&] { return scheduler.pendingCount() > 0; }))
            return false;
        scheduler.advance(ClaudeSessionWatcher::kDebounce);
        settle();
        return true;
    }

    QString inHome(const char* relative) const { return fake.home() + QLatin1Char('/') + QLatin1StringView(relative); }

    // Declared first because the initialisers of cli and sessions read it. The watcher comes after
    // the scheduler and so is destroyed before it.
    test::FakeClaude fake;
    test::ManualScheduler scheduler;
    std::shared_ptr<ClaudeCLI> cli = std::make_shared<ClaudeCLI>(ClaudeCLI::Host{fake.home(), fake.environment()});
    QString sessions = inHome(".claude/sessions");
    std::unique_ptr<ClaudeSessionWatcher> watcher;
    std::vector<Records> reports;
    LogCapture logs;
};

} // namespace

TEST_F(ClaudeSessionWatcherTest, MissingFolderWithoutClaudeReportsOneEmptyListAndWaitsOnTheNearestParent)
{
    make().start();
    settle();
    // Expects one report holding an empty list, which is not the same as no report at all.
    EXPECT_EQ(reports, std::vector<Records>{Records{}});
    EXPECT_FALSE(watcher->isAvailable());
    EXPECT_EQ(watcher->watching(), ClaudeSessionWatcher::Watching::Parent);
    // Neither .claude nor sessions exists yet, so the nearest existing folder is the home itself.
    EXPECT_EQ(watcher->watchedParent(), fake.home());
    EXPECT_TRUE(logs.contains(QStringLiteral("Waiting for sessions to appear in ") + fake.home(), QStringLiteral("claude-code")));
    EXPECT_TRUE(fake.calls().isEmpty());
}

TEST_F(ClaudeSessionWatcherTest, TheWaitMovesDownAsFoldersAppearAndAListingFollowsTheFolder)
{
    fake.install();
    make().start();
    settle();
    // Without the folder no command runs, but claude is there.
    EXPECT_EQ(reports, std::vector<Records>{Records{}});
    EXPECT_TRUE(watcher->isAvailable());
    EXPECT_TRUE(fake.calls().isEmpty());

    ASSERT_TRUE(QDir().mkdir(inHome(".claude")));
    ASSERT_TRUE(waitUntil([&] { return watcher->watchedParent() == inHome(".claude"); }));
    // Moving the wait one level down is no reason to list, because the sessions folder is still
    // missing.
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    ASSERT_TRUE(QDir().mkdir(sessions));
    ASSERT_TRUE(waitUntil([&] { return watcher->watching() == ClaudeSessionWatcher::Watching::Folder; }));
    ASSERT_EQ(scheduler.pendingCount(), 1u);
    // Stops one millisecond short of the delay to show that nothing runs early; the next
    // millisecond makes the refresh due.
    scheduler.advance(ClaudeSessionWatcher::kDebounce - std::chrono::milliseconds(1));
    settle();
    EXPECT_TRUE(fake.calls().isEmpty());
    scheduler.advance(std::chrono::milliseconds(1));
    settle();
    EXPECT_EQ(fake.calls(), QStringList{QStringLiteral("agents --json")});
}

TEST_F(ClaudeSessionWatcherTest, FoldersMadeInOneGoAreNotMissed)
{
    make().start();
    settle();
    // Both levels are created back to back, so sessions can exist before .claude is being watched
    // and then raises no event there. The watcher has to look again after moving its watch.
    ASSERT_TRUE(QDir().mkpath(sessions));
    EXPECT_TRUE(waitUntil([&] { return watcher->watching() == ClaudeSessionWatcher::Watching::Folder; }));
}

TEST_F(ClaudeSessionWatcherTest, TheFolderGoingAwayMeansWaitingAgainAndWithdrawsTheRecords)
{
    fake.install();
    LiveAgent live;
    fake.setStdout(listing({agent(live.pid())}));
    struct Case {
        const char* name;
        std::function<void()> goAway;
        // Relative to the home; an empty string stands for the home itself.
        const char* waitsIn;
    };
    const Case cases[] = {
        {"deleted", [&] { QDir(sessions).removeRecursively(); }, ".claude"},
        {"moved away", [&] { QDir().rename(sessions, inHome(".claude/sessions.old")); }, ".claude"},
        {"its parent moved away", [&] { QDir().rename(inHome(".claude"), inHome(".claude.old")); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left under either name, so that each case starts from an
        // empty sessions folder.
        QDir(inHome(".claude")).removeRecursively();
        QDir(inHome(".claude.old")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(sessions));
        reports.clear();
        make().start();
        settle();
        ASSERT_EQ(reports, std::vector<Records>{Records{agent(live.pid())}});
        ASSERT_EQ(watcher->watching(), ClaudeSessionWatcher::Watching::Folder);
        const qsizetype callsBefore = fake.calls().size();

        c.goAway();
        // inHome("") would end in a slash and not equal the path the watcher gives, so the home is
        // taken directly.
        const QString parent = *c.waitsIn ? inHome(c.waitsIn) : fake.home();
        ASSERT_TRUE(waitUntil([&] { return watcher->watchedParent() == parent; }));
        ASSERT_TRUE(refreshFollows());
        // The process is still running here, so the missing folder alone withdraws its record.
        EXPECT_EQ(reports.back(), Records{});
        EXPECT_EQ(fake.calls().size(), callsBefore); // no folder, no command

        // Back again: the stream takes over and lists.
        if (QDir(inHome(".claude.old")).exists())
            QDir().rename(inHome(".claude.old"), inHome(".claude"));
        // Does nothing where the rename has brought sessions back; in the other two cases it
        // creates the folder anew.
        QDir().mkpath(sessions);
        ASSERT_TRUE(waitUntil([&] { return watcher->watching() == ClaudeSessionWatcher::Watching::Folder; }));
        ASSERT_TRUE(refreshFollows());
        EXPECT_EQ(reports.back(), Records{agent(live.pid())});
    }
}

TEST_F(ClaudeSessionWatcherTest, AWatchedParentThatGoesAwayMovesTheWaitUp)
{
    ASSERT_TRUE(QDir().mkpath(inHome(".claude/a")));
    // Two levels are missing below .claude/a, so the wait begins there. Removing .claude then
    // takes away the watched folder and its parent together, and the wait must climb to the home.
    sessions = inHome(".claude/a/b/sessions");
    make().start();
    settle();
    ASSERT_EQ(watcher->watchedParent(), inHome(".claude/a"));
    QDir(inHome(".claude")).removeRecursively();
    ASSERT_TRUE(waitUntil([&] { return watcher->watchedParent() == fake.home(); }));
    // An unrelated entry in the watched parent changes nothing.
    test::writeFile(inHome("unrelated"), "x");
    // That nothing happens can't be awaited, so the loop runs for a while to let an event arrive
    // before the checks.
    test::runLoopFor(50);
    EXPECT_EQ(watcher->watchedParent(), fake.home());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(ClaudeSessionWatcherTest, ABurstOfEventsGivesOneListing)
{
    fake.install();
    QDir().mkpath(sessions);
    make().start();
    settle();
    ASSERT_EQ(fake.calls().size(), 1);
    for (int i = 0; i < 10; ++i) {
        test::writeFile(sessions + QStringLiteral("/%1.json").arg(i), "{}");
        // Lets events come in over several turns of the loop, so the single listing is due to the
        // debounce and not to one large read.
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return scheduler.pendingCount() > 0; }));
    // Gives late events time to join the pending refresh, as one arriving after the advance would
    // schedule another.
    test::runLoopFor(50);
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    scheduler.advance(ClaudeSessionWatcher::kDebounce);
    settle();
    EXPECT_EQ(fake.calls().size(), 2);
    test::runLoopFor(50);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST_F(ClaudeSessionWatcherTest, AnOverflowingQueueCountsAsAChange)
{
    QDir().mkpath(sessions);
    std::vector<FolderWatch::Batch> batches;
    FolderWatch watch(sessions, FolderWatch::Mode::Contents, [&](const FolderWatch::Batch& b) { batches.push_back(b); });
    ASSERT_EQ(watch.failure(), FolderWatch::Failure::None);
    // An unreadable or odd value turns into 0 and skips the test, as does a limit too large to
    // fill with files in reasonable time.
    const int limit = QString::fromUtf8(test::readFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"))).trimmed().toInt();
    if (limit <= 0 || limit > 200000)
        GTEST_SKIP() << "queue limit " << limit;
    // Nothing reads while the queue fills.
    for (int i = 0; i <= limit / 2 + 1; ++i)
        test::writeFile(sessions + QStringLiteral("/%1").arg(i), "");
    // The loop writes limit / 2 + 2 files, enough if each raises at least two events: a limit of
    // 16384 gives 8194 files and 16388 events.
    ASSERT_TRUE(waitUntil([&] { return !batches.empty(); }));
    EXPECT_TRUE(batches.front().overflowed);

    // The watcher looks at the folder again and lists.
    make().start();
    settle();
    for (int i = 0; i <= limit / 2 + 1; ++i)
        QFile::remove(sessions + QStringLiteral("/%1").arg(i));
    // Claude isn't installed in this test, so the proof is the scheduled refresh and not a
    // recorded call.
    ASSERT_TRUE(refreshFollows());
    EXPECT_EQ(watcher->watching(), ClaudeSessionWatcher::Watching::Folder);
    test::writeFile(sessions + QStringLiteral("/after"), "");
    EXPECT_TRUE(refreshFollows());
}

TEST_F(ClaudeSessionWatcherTest, ReportsGoOutFirstAlwaysThenOnlyOnChange)
{
    fake.install();
    QDir().mkpath(sessions);
    LiveAgent one, two;
    make();
    // Attached between make() and start() so that a signal from the first listing would be
    // counted. The callback gets a first report in any case, while the signal needs a real change.
    QSignalSpy recordsChanged(watcher.get(), &ClaudeSessionWatcher::recordsChanged);
    watcher->start();
    settle();
    EXPECT_EQ(reports, std::vector<Records>{Records{}});
    EXPECT_EQ(recordsChanged.count(), 0); // empty to empty

    watcher->refresh();
    settle();
    EXPECT_EQ(reports.size(), 1u);

    fake.setStdout(listing({agent(one.pid()), agent(two.pid())}));
    watcher->refresh();
    settle();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports.back(), (Records{agent(one.pid()), agent(two.pid())}));
    EXPECT_EQ(watcher->records(), reports.back());
    EXPECT_EQ(recordsChanged.count(), 1);

    watcher->refresh();
    settle();
    EXPECT_EQ(reports.size(), 2u);

    // A stop forgets without a report; the next start reports again, even the same list.
    watcher->stop();
    EXPECT_TRUE(watcher->records().isEmpty());
    EXPECT_EQ(reports.size(), 2u);
    watcher->start();
    settle();
    EXPECT_EQ(reports.size(), 3u);
    // One call for each of the two starts and the three refreshes.
    EXPECT_EQ(fake.calls().size(), 5);
}

TEST_F(ClaudeSessionWatcherTest, AFailedListingKeepsTheRecordsAndIsLogged)
{
    fake.install();
    QDir().mkpath(sessions);
    LiveAgent live;
    fake.setStdout(listing({agent(live.pid())}));
    make().start();
    settle();
    ASSERT_EQ(reports.size(), 1u);

    struct Case {
        QByteArray stdoutBytes;
        QByteArray stderrBytes;
        int status;
        QString log;
    };
    // The first case is valid JSON whose entry lacks a pid, which fails the listing as a whole.
    // The last prints a good listing but exits with 2, so the status decides and stderr goes to
    // the log with its newline.
    const Case cases[] = {
        {R"([{"cwd":"/","kind":"k","startedAt":0,"sessionId":"x","status":"busy"}])", "", 0,
            QStringLiteral("claude agents --json failed (0): ")},
        {"not json", "", 0, QStringLiteral("claude agents --json failed (0): ")},
        {listing({agent(live.pid())}), "boom\n", 2, QStringLiteral("claude agents --json failed (2): boom\n")},
    };
    for (const Case& c : cases) {
        logs.clear();
        fake.setStdout(c.stdoutBytes);
        fake.setStderr(c.stderrBytes);
        fake.setStatus(c.status);
        watcher->refresh();
        settle();
        EXPECT_EQ(reports.size(), 1u) << c.log.toStdString();
        EXPECT_EQ(watcher->records(), Records{agent(live.pid())});
        EXPECT_TRUE(watcher->isAvailable());
        EXPECT_EQ(logs.messages(QStringLiteral("claude-code")), QStringList{c.log});
    }

    logs.clear();
    // The file is executable but has no format the kernel can run. The launch itself fails, which
    // is logged differently from a command that ran and failed, yet the records stay as well.
    test::writeExecutable(fake.path(), "not a program");
    watcher->refresh();
    settle();
    EXPECT_EQ(logs.messages(QStringLiteral("claude-code")),
        QStringList{QStringLiteral("Can't run claude agents --json: couldNotStart: Couldn't launch %1: Exec format error").arg(fake.path())});
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ClaudeSessionWatcherTest, AFailedFirstListingStillReportsAndClaudeGoingAwayIsNotAvailable)
{
    fake.install();
    QDir().mkpath(sessions);
    fake.setStatus(1);
    make();
    QSignalSpy available(watcher.get(), &ClaudeSessionWatcher::isAvailableChanged);
    watcher->start();
    settle();
    EXPECT_EQ(reports, std::vector<Records>{Records{}});
    EXPECT_TRUE(watcher->isAvailable());

    LiveAgent live;
    fake.setStatus(0);
    fake.setStdout(listing({agent(live.pid())}));
    watcher->refresh();
    settle();
    ASSERT_EQ(reports.size(), 2u);

    // Unlike a failed listing, a missing claude withdraws the records, even though the process
    // still runs.
    fake.uninstall();
    watcher->refresh();
    settle();
    EXPECT_FALSE(watcher->isAvailable());
    EXPECT_EQ(reports.back(), Records{});
    // Once to true and once to false; the failed listing and the good one in between don't touch
    // it.
    EXPECT_EQ(available.count(), 2);
}

TEST_F(ClaudeSessionWatcherTest, AnExitedProcessLeavesAtOnceAndAListingFollows)
{
    fake.install();
    QDir().mkpath(sessions);
    LiveAgent one, two;
    fake.setStdout(listing({agent(one.pid(), "a"), agent(two.pid(), "b")}));
    make().start();
    settle();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(watcher->watchedProcesses().size(), 2);
    const qsizetype calls = fake.calls().size();

    one.end();
    ASSERT_TRUE(waitUntil([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports.back(), Records{agent(two.pid(), "b")});
    EXPECT_EQ(watcher->watchedProcesses(), QList<qint32>{two.pid()});
    // The fake would still list both processes, so the shorter report comes from the process exit
    // alone and not from a new listing.
    EXPECT_EQ(fake.calls().size(), calls);
    ASSERT_EQ(scheduler.pendingCount(), 1u);
    fake.setStdout(listing({agent(two.pid(), "b")}));
    scheduler.advance(ClaudeSessionWatcher::kDebounce);
    settle();
    EXPECT_EQ(fake.calls().size(), calls + 1);
    // The listing that follows equals what was already reported, so it adds no report.
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(ClaudeSessionWatcherTest, ZombiesAndEndedProcessesAreLeftOut)
{
    fake.install();
    QDir().mkpath(sessions);
    const pid_t zombie = ::fork();
    // _exit() keeps the forked child from running the test program's destructors and exit
    // handlers.
    if (zombie == 0)
        ::_exit(0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, id_t(zombie), &info, WEXITED | WNOWAIT), 0); // exited, not reaped
    // This child is reaped, so its pid no longer exists, while the zombie's pid still does and
    // must be told apart from a running process.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    LiveAgent live;

    fake.setStdout(listing({agent(zombie, "z"), agent(live.pid(), "1"), agent(ended, "e"), agent(live.pid(), "2"), agent(0, "0")}));
    make().start();
    settle();
    ::waitpid(zombie, nullptr, 0);
    // Two sessions of one process both stay, in the order listed, but its pid is watched once. Pid
    // 0 is dropped along with the zombie and the ended process.
    EXPECT_EQ(reports, (std::vector<Records>{Records{agent(live.pid(), "1"), agent(live.pid(), "2")}}));
    EXPECT_EQ(watcher->watchedProcesses(), QList<qint32>{live.pid()});
}

namespace {

// A listing the test completes by hand.
struct HeldListings {
    // Oldest first, so complete() answers listings in the order they were asked for.
    std::deque<ClaudeSessionWatcher::Completion> waiting;
    int calls = 0;
    ClaudeSessionWatcher::ListFunction function()
    {
        // Captures this, so the struct has to outlive the watcher's use of the function. The
        // context object is ignored, which lets a test deliver a result even after stop().
        return [this](QObject*, ClaudeSessionWatcher::Completion done) {
            ++calls;
            waiting.push_back(std::move(done));
        };
    }
    void complete(const ClaudeSessionWatcher::Listing& listing)
    {
        ASSERT_FALSE(waiting.empty());
        auto done = std::move(waiting.front());
        // Taken off the queue before it is called, because a completion can start the next listing
        // at once and push onto the same queue.
        waiting.pop_front();
        done(listing);
    }
};

} // namespace

TEST_F(ClaudeSessionWatcherTest, RefreshesDuringAListingLeadToExactlyOneMore)
{
    HeldListings held;
    ClaudeSessionWatcher w(held.function(), sessions, scheduler);
    w.start();
    // The sessions folder doesn't exist here, yet a listing function handed in directly is
    // expected to be called on start.
    EXPECT_EQ(held.calls, 1);
    w.refresh();
    w.refresh();
    w.scheduleRefresh();
    w.scheduleRefresh();
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    scheduler.advance(ClaudeSessionWatcher::kDebounce);
    // The refresh falling due meets a listing still in flight, so it is only noted, like the two
    // direct ones.
    EXPECT_EQ(held.calls, 1);
    held.complete(ClaudeSessionWatcher::Listing::of({}));
    // Completing the first listing starts the one that stands for all requests made meanwhile;
    // completing that one starts no other.
    EXPECT_EQ(held.calls, 2);
    held.complete(ClaudeSessionWatcher::Listing::of({}));
    EXPECT_EQ(held.calls, 2);
    w.refresh();
    EXPECT_EQ(held.calls, 3);
}

TEST_F(ClaudeSessionWatcherTest, ALateResultAfterAStopChangesNothing)
{
    LiveAgent live;
    HeldListings held;
    ClaudeSessionWatcher w(held.function(), sessions, scheduler);
    w.setOnChange([this](const Records& r) { reports.push_back(r); });
    w.start();
    held.complete(ClaudeSessionWatcher::Listing::of({agent(live.pid())}));
    ASSERT_EQ(w.records(), Records{agent(live.pid())});
    // Leaves one listing in flight and one refresh pending, so that stop() has both to deal with.
    w.refresh();
    w.scheduleRefresh();
    w.stop();
    EXPECT_TRUE(w.records().isEmpty());
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_TRUE(w.watchedProcesses().isEmpty());
    // Answers the refresh made before the stop. Its live process would have been reported, had the
    // result still counted.
    held.complete(ClaudeSessionWatcher::Listing::of({agent(live.pid())}));
    EXPECT_TRUE(w.records().isEmpty());
    EXPECT_EQ(reports.size(), 1u);

    // After a new start the stale loop stays stale and the new one reports.
    w.start();
    // The first start, the refresh and this start make three. The stale completion is already gone
    // from the queue, so the next one answered belongs to the new start.
    EXPECT_EQ(held.calls, 3);
    held.complete(ClaudeSessionWatcher::Listing::of({}));
    EXPECT_EQ(reports.size(), 2u);
}
