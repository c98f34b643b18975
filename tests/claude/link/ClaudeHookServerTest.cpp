/*
 * Runs a ClaudeHookServer on a Unix socket in a temporary folder and drives it from both ends.
 * Separate processes run the real notch tool with hook input on a pipe, while raw socket clients
 * send hand-written lines, including malformed ones and listens. What the server relays lands in a
 * RecordingModule, and the tests compare that record with the tool's exit code and output, the
 * bytes a client reads, the captured log and the server's own sets of held requests, listeners and
 * queued commands. Server and test share one process, so waits go through waitUntil or runLoopFor
 * to let the server work meanwhile.
 */
#include "claude/link/ClaudeHookServer.h"

#include "app/core/ChildProcess.h"
#include "app/core/Log.h"

#include "FakeClaude.h"
#include "ManualScheduler.h"
#include "RecordingModule.h"
#include "SocketTestClient.h"

#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavik;
using tavik::test::RecordingModule;
using tavik::test::SocketTestClient;
using tavik::test::waitUntil;
using ConnectionID = ClaudeHookServer::ConnectionID;

namespace {

// Text that doesn't decode is recorded as a failure and replaced by a default JSONValue, so the
// calling test goes on and shows what else breaks.
JSONValue json(QByteArrayView text)
{
    const std::optional<JSONValue> v = JSONValue::decode(text);
    EXPECT_TRUE(v.has_value()) << text.toByteArray().toStdString();
    return v.value_or(JSONValue());
}

// Builds one newline-terminated line by plain joining, so a test can put malformed or mistyped
// members in either argument. The default fields hold remoteControl and sentAt, the two that a
// message can't lack besides its payload. For example, message("{}", "\"sentAt\":1") gives
// {"payload":{},"sentAt":1}, which the server refuses.
QByteArray message(const QByteArray& payload, const QByteArray& fields = R"("remoteControl":false,"sentAt":1797628740.5)")
{
    return "{\"payload\":" + payload + "," + fields + "}\n";
}

// The pid goes in unchecked, so a test can claim any process: listen(0) is a well-formed line that
// the server still turns down.
QByteArray listen(qint64 pid)
{
    return message(R"({"hook_event_name":"TavikListen"})", QByteArray(R"("pid":)") + QByteArray::number(pid) + R"(,"remoteControl":false,"sentAt":1)");
}

// One run of the notch tool with the hook input on a pipe, as Claude Code starts it.
class NotchRun {
public:
    // Without input here, the tool waits for feed(). A shell command runs the tool as "$0".
    NotchRun(const QProcessEnvironment& env, const std::optional<QByteArray>& input, const QString& shellCommand = {})
    {
        process_.setProcessEnvironment(env);
        prepareChildProcess(process_);
        // An argument after the text of sh -c becomes $0, which is how the shell command finds the
        // tool without any quoting of its path.
        const QString tool = qEnvironmentVariable("TAVIK_NOTCH_TOOL");
        if (!shellCommand.isEmpty())
            process_.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), shellCommand, tool});
        else
            process_.start(tool, {QStringLiteral("claude-hook")});
        // The process ID must be known on return, since callers name a session file after pid()
        // before they feed the input.
        process_.waitForStarted();
        if (input)
            feed(*input);
    }
    void feed(const QByteArray& input)
    {
        process_.write(input);
        // Closing the channel gives the tool its end of input. It also means feed() works once per
        // run.
        process_.closeWriteChannel();
    }
    // A failed ASSERT leaves a test early, perhaps with the tool still held by the server, so the
    // process is killed and reaped here.
    ~NotchRun()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // With a shell command this is the shell's ID, not the tool's. QProcess reports 0 once the
    // process has ended, so read it before finish().
    qint32 pid() const { return qint32(process_.processId()); }
    bool isRunning() const { return process_.state() != QProcess::NotRunning; }
    // QProcess::waitForFinished() would run no event loop, and the server that the tool may be
    // waiting for lives in this same process.
    bool finish() { return waitUntil([&] { return process_.state() == QProcess::NotRunning; }); }
    // Call it only while the process runs: processId() is 0 afterwards, and a signal to 0 goes to
    // the caller's whole process group.
    void kill() { ::kill(pid_t(process_.processId()), SIGKILL); }
    // A tool ended by a signal gives -1, so a crash can't pass for the exit code 0 that the tests
    // expect.
    int exitCode() const { return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1; }
    QByteArray out() { return process_.readAllStandardOutput(); }
    QByteArray err() { return process_.readAllStandardError(); }

private:
    QProcess process_;
};

// Member order matters. The paths are built from dir, the server reads clock, and module refers to
// *hooks, so each is declared after what it uses and destroyed before it.
class ClaudeHookServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An unset variable gives an empty path, which doesn't exist, so the test stops here
        // rather than at a later wait for an event that can't come.
        ASSERT_TRUE(QFile::exists(qEnvironmentVariable("TAVIK_NOTCH_TOOL")));
        hooks = std::make_unique<ClaudeHookServer>(std::make_unique<ActivitySocketServer>(path, ClaudeHookServer::kMaxClients), clock.reader());
        // The module is attached before start(), so it is in place when the first connection can
        // arrive.
        module = std::make_unique<RecordingModule>(*hooks);
        hooks->start();
        ASSERT_TRUE(hooks->server().isListening());
    }

    // The tool's environment: this socket, a configuration folder of the test's own.
    QProcessEnvironment toolEnvironment() const
    {
        // Starts empty instead of copying the system environment. A CLAUDE_PID, TERM_PROGRAM or
        // TMUX_PANE set where the tests run would otherwise reach the tool and change its
        // messages.
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("HOME"), dir.file(QStringLiteral("home")));
        env.insert(QStringLiteral("NOTCH_CLAUDE_SOCKET"), path);
        env.insert(QStringLiteral("CLAUDE_CONFIG_DIR"), config);
        return env;
    }

    // Counts the events since the list was last cleared. More than count also passes, so a test
    // that cares about extra events checks the size itself.
    bool eventsArrive(size_t count) { return waitUntil([&] { return module->events.size() >= count; }); }
    QStringList claudeLog() const { return logs.messages(QStringLiteral("claude-code")); }

    test::TempDir dir;
    QString path = dir.file(QStringLiteral("claude.sock"));
    QString config = dir.file(QStringLiteral("config"));
    // This clock moves by hand, so lastEventAt() can be compared with clock.now() for exact
    // equality.
    test::ManualWallTime clock;
    LogCapture logs;
    std::unique_ptr<ClaudeHookServer> hooks;
    std::unique_ptr<RecordingModule> module;
};

} // namespace

TEST(ClaudeHookServerPath, FromTheEnvironmentElseBesideTheActivitySocket)
{
    const QByteArray savedClaude = qgetenv("NOTCH_CLAUDE_SOCKET");
    const QByteArray savedActivity = qgetenv("NOTCH_SOCKET");
    qputenv("NOTCH_CLAUDE_SOCKET", "/run/x/hooks.sock");
    EXPECT_EQ(ClaudeHookServer::socketPath(), QStringLiteral("/run/x/hooks.sock"));
    // An empty variable counts as unset. The folder then comes from NOTCH_SOCKET and the file name
    // is replaced: /run/y/activity.sock gives /run/y/claude.sock.
    qputenv("NOTCH_CLAUDE_SOCKET", "");
    qputenv("NOTCH_SOCKET", "/run/y/activity.sock");
    EXPECT_EQ(ClaudeHookServer::socketPath(), QStringLiteral("/run/y/claude.sock"));
    qunsetenv("NOTCH_SOCKET");
    EXPECT_EQ(ClaudeHookServer::socketPath(), QFileInfo(ActivitySocketServer::defaultPath()).path() + QStringLiteral("/claude.sock"));
    EXPECT_TRUE(ClaudeHookServer::socketPath().endsWith(QStringLiteral("/Tavik/claude.sock")));
    qputenv("NOTCH_CLAUDE_SOCKET", savedClaude);
    qputenv("NOTCH_SOCKET", savedActivity);
}

TEST_F(ClaudeHookServerTest, AnOrdinaryEventIsRelayedAndAnsweredAtOnce)
{
    QSignalSpy lastEvent(hooks.get(), &ClaudeHookServer::lastEventAtChanged);
    QProcessEnvironment env = toolEnvironment();
    env.insert(QStringLiteral("CLAUDE_CODE_ENTRYPOINT"), QStringLiteral("cli"));
    env.insert(QStringLiteral("TERM_PROGRAM"), QStringLiteral("kitty"));
    env.insert(QStringLiteral("TMUX_PANE"), QStringLiteral("%3"));
    const QByteArray input = "{\n  \"session_id\": \"s-1\",\n  \"hook_event_name\": \"PreToolUse\",\n"
                             "  \"tool_input\": {\"command\": \"ls /tmp\", \"note\": \"caf\xc3\xa9 \\u2603\"}\n}\n";
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    NotchRun tool(env, input);
    ASSERT_TRUE(eventsArrive(1));
    ASSERT_TRUE(tool.finish());
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_EQ(tool.out(), QByteArray());

    const RecordingModule::Event& event = module->events.front();
    EXPECT_FALSE(event.held);
    EXPECT_EQ(event.message.payload, json(input));
    EXPECT_EQ(event.message.eventName(), QStringLiteral("PreToolUse"));
    EXPECT_EQ(event.message.sessionID(), QStringLiteral("s-1"));
    EXPECT_EQ(event.message.pid, qint32(::getpid())); // no session file: the tool's parent
    EXPECT_EQ(event.message.entrypoint, QStringLiteral("cli"));
    EXPECT_EQ(event.message.terminal, QStringLiteral("kitty"));
    EXPECT_EQ(event.message.tmuxPane, QStringLiteral("%3"));
    EXPECT_FALSE(event.message.remoteControl);
    // sentAt is real time from the tool's process, not from the manual clock.
    // currentSecsSinceEpoch() drops the fraction, so the upper bound needs one second more: an
    // event sent at 100.7 is checked against 100 + 1.
    EXPECT_GE(event.message.sentAt, double(before));
    EXPECT_LE(event.message.sentAt, double(QDateTime::currentSecsSinceEpoch() + 1));
    EXPECT_EQ(hooks->lastEventAt(), clock.now());
    EXPECT_EQ(lastEvent.count(), 1);
    EXPECT_TRUE(hooks->heldRequests().empty());
}

// Each case runs the chain test process, shell, tool. The nearest ancestor with a session file
// wins; without one, CLAUDE_PID counts if it names an ancestor or a process that has ended;
// otherwise the tool reports its parent, the shell.
TEST_F(ClaudeHookServerTest, TheToolNamesTheNearestAncestorWithASessionFile)
{
    const qint32 self = qint32(::getpid());
    QProcess sibling;
    prepareChildProcess(sibling);
    sibling.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(sibling.waitForStarted());
    // Forked and reaped at once, so this number belongs to a process that is fully gone.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const pid_t zombie = ::fork(); // as Claude Code is when its last hooks run, until reaped
    if (zombie == 0)
        ::_exit(0);
    // WNOWAIT waits for the exit but leaves the child unreaped, so it stays a zombie through all
    // the cases until the waitpid at the end.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, id_t(zombie), &info, WEXITED | WNOWAIT), 0);
    struct Case {
        const char* name;
        bool fileForTest;
        bool fileForShell;
        bool configFromHome;
        // Empty leaves CLAUDE_PID out of the environment.
        QString claudePID;
        bool expectShell; // else CLAUDE_PID when given, else the test process
    };
    const Case cases[] = {
        {"no session file: the parent", false, false, false, {}, true},
        {"a grandparent with a file", true, false, false, {}, false},
        {"the nearest one wins", true, true, false, {}, true},
        {"~/.claude without CLAUDE_CONFIG_DIR", true, false, true, {}, false},
        {"no file, but CLAUDE_PID names an ancestor", false, false, false, QString::number(self), false},
        {"a file comes before CLAUDE_PID", false, true, false, QString::number(self), true},
        {"CLAUDE_PID of a process that has ended", false, false, false, QString::number(ended), false},
        {"CLAUDE_PID of a process that has exited unreaped", false, false, false, QString::number(zombie), false},
        {"CLAUDE_PID of a live process that is no ancestor", false, false, false, QString::number(sibling.processId()), true},
        {"CLAUDE_PID that is no number", false, false, false, QStringLiteral("%1x").arg(self), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = c.configFromHome ? dir.file(QStringLiteral("home/.claude")) : config;
        // Both possible folders are emptied for each case. A session file left by an earlier one
        // would be found first and hide the rule under test.
        QDir(config).removeRecursively();
        QDir(dir.file(QStringLiteral("home"))).removeRecursively();
        QDir().mkpath(folder + QStringLiteral("/sessions"));
        QProcessEnvironment env = toolEnvironment();
        if (c.configFromHome)
            env.remove(QStringLiteral("CLAUDE_CONFIG_DIR"));
        if (!c.claudePID.isEmpty())
            env.insert(QStringLiteral("CLAUDE_PID"), c.claudePID);
        if (c.fileForTest)
            test::writeFile(folder + QStringLiteral("/sessions/%1.json").arg(self), "{}");
        // Without this, eventsArrive(1) would be satisfied at once by the previous case's event.
        module->events.clear();
        // The shell waits for the tool, so it is the tool's parent and the test its grandparent.
        NotchRun tool(env, std::nullopt, QStringLiteral("\"$0\" claude-hook; exit $?"));
        // The file is named after the shell's process ID, so it can't exist before the start. The
        // tool is still waiting for its input at this point and gets it only after the file is in
        // place.
        if (c.fileForShell)
            test::writeFile(folder + QStringLiteral("/sessions/%1.json").arg(tool.pid()), "{}");
        tool.feed(R"({"hook_event_name":"Stop","session_id":"s"})");
        ASSERT_TRUE(eventsArrive(1));
        // With CLAUDE_PID naming the sibling, expectShell is set and the shell's ID is expected.
        // With the ended process it is unset and claudePID isn't empty, so that dead ID itself
        // must come back. This is read before finish(), while pid() is still valid.
        const qint32 expected = c.expectShell ? tool.pid() : c.claudePID.isEmpty() ? self : c.claudePID.toInt();
        EXPECT_EQ(module->events.front().message.pid, expected);
        ASSERT_TRUE(tool.finish());
    }
    sibling.kill();
    sibling.waitForFinished();
    ::waitpid(zombie, nullptr, 0);
}

TEST_F(ClaudeHookServerTest, APermissionRequestIsHeldUntilAnsweredAndTheAnswerKeepsItsSlashes)
{
    NotchRun tool(toolEnvironment(), R"({"hook_event_name":"PermissionRequest","session_id":"s","tool_name":"Write","tool_input":{"file_path":"/tmp/a/b.txt"}})");
    ASSERT_TRUE(eventsArrive(1));
    const std::optional<ConnectionID> held = module->events.front().held;
    ASSERT_TRUE(held);
    EXPECT_EQ(hooks->heldRequests(), std::set<ConnectionID>{*held});
    // Gives the tool time to end or print by mistake; it must do neither while its request is
    // held.
    test::runLoopFor(100);
    EXPECT_TRUE(tool.isRunning());
    EXPECT_EQ(tool.out(), QByteArray());

    // The answer is decoded, sent, and printed by the tool, then compared byte for byte. The text
    // is therefore compact, and a slash escaped as \/ on the way would fail.
    const QByteArray output = R"({"hookSpecificOutput":{"decision":{"behavior":"allow","updatedInput":{"file_path":"/tmp/a/b.txt"}},"hookEventName":"PermissionRequest"}})";
    EXPECT_TRUE(hooks->answer(*held, json(output)));
    // The first answer ends the hold, so the same ID is refused a second time.
    EXPECT_FALSE(hooks->answer(*held, json(output)));
    ASSERT_TRUE(tool.finish());
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_EQ(tool.out(), output + "\n");
    // The tool disconnects after its answer, but a request that was answered doesn't count as
    // closed.
    EXPECT_TRUE(module->closed.empty());
}

// Descriptor 3 keeps the shell's own standard output. Inside the pipeline, standard output leads
// to true, which exits without reading, so the status line has to go round it.
TEST_F(ClaudeHookServerTest, AClosedStandardOutputDoesNotKillTheTool)
{
    // The tool writes into a pipe whose reader is gone; the shell reports how the tool ended.
    NotchRun tool(toolEnvironment(), R"({"hook_event_name":"PermissionRequest"})",
        QStringLiteral("exec 3>&1; (\"$0\" claude-hook; echo \"status $?\" >&3) | true"));
    ASSERT_TRUE(eventsArrive(1));
    // Leaves time for true to exit, so that the pipe has no reader when the answer makes the tool
    // write. The 141 below would be 128 plus signal 13.
    test::runLoopFor(50);
    EXPECT_TRUE(hooks->answer(*module->events.front().held, JSONValue::object({{QStringLiteral("a"), "b"}})));
    ASSERT_TRUE(tool.finish());
    EXPECT_EQ(tool.out(), QByteArray("status 0\n")); // not 141, an end by SIGPIPE
}

// A reply without output is {} on the socket, but the tool must not pass that on: its standard
// output stays empty.
TEST_F(ClaudeHookServerTest, AnsweredAtOnceWithoutOutputTheToolWritesNothing)
{
    module->answerAtOnce = true;
    NotchRun tool(toolEnvironment(), R"({"hook_event_name":"PermissionRequest","tool_input":{}})");
    ASSERT_TRUE(tool.finish());
    EXPECT_TRUE(module->answeredAtOnce);
    EXPECT_EQ(tool.exitCode(), 0);
    EXPECT_EQ(tool.out(), QByteArray());
    EXPECT_TRUE(hooks->heldRequests().empty());
}

TEST_F(ClaudeHookServerTest, AHeldClientThatGoesAwayIsReportedOnce)
{
    NotchRun tool(toolEnvironment(), R"({"hook_event_name":"PermissionRequest","tool_input":{}})");
    ASSERT_TRUE(eventsArrive(1));
    const ConnectionID held = *module->events.front().held;
    tool.kill();
    ASSERT_TRUE(waitUntil([&] { return !module->closed.empty(); }));
    // Keeps the loop running after the first report so that a second one for the same connection
    // would show up in closed.
    test::runLoopFor(50);
    EXPECT_EQ(module->closed, std::vector<ConnectionID>{held});
    EXPECT_FALSE(hooks->answer(held, std::nullopt));
    EXPECT_TRUE(hooks->heldRequests().empty());
}

TEST_F(ClaudeHookServerTest, StoppingTheSocketReportsEveryHeldRequestAndTheToolEndsQuietly)
{
    NotchRun first(toolEnvironment(), R"({"hook_event_name":"PermissionRequest"})");
    NotchRun second(toolEnvironment(), R"({"hook_event_name":"PermissionRequest"})");
    ASSERT_TRUE(eventsArrive(2));
    hooks->server().stop();
    // Checked without a wait: stop() has reported both requests by the time it returns. The tools
    // see their connections end without a reply and still exit with 0.
    EXPECT_EQ(module->closed.size(), 2u);
    EXPECT_TRUE(hooks->heldRequests().empty());
    ASSERT_TRUE(first.finish());
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(first.out(), QByteArray());
}

TEST_F(ClaudeHookServerTest, WithoutTheAppOrWithBadInputTheToolExitsQuietly)
{
    QProcessEnvironment nowhere = toolEnvironment();
    nowhere.insert(QStringLiteral("NOTCH_CLAUDE_SOCKET"), dir.file(QStringLiteral("missing.sock")));
    // An unchanged next ID shows that no connection was made, which an empty event list alone
    // wouldn't prove.
    const ConnectionID next = hooks->server().nextID();
    struct Case {
        QProcessEnvironment env;
        QByteArray input;
    };
    // The first two inputs are valid but have no server to reach. The others do have one, but fail
    // as JSON: plain text, a second value after the first, an unpaired surrogate and no input at
    // all.
    const Case cases[] = {
        {nowhere, R"({"hook_event_name":"Stop"})"},
        {nowhere, R"({"hook_event_name":"PermissionRequest"})"},
        {toolEnvironment(), "not json"},
        {toolEnvironment(), R"({"hook_event_name":"Stop"} {})"},
        {toolEnvironment(), R"({"bad":"\ud800"})"},
        {toolEnvironment(), ""},
    };
    for (const Case& c : cases) {
        NotchRun tool(c.env, c.input);
        ASSERT_TRUE(tool.finish());
        EXPECT_EQ(tool.exitCode(), 0) << c.input.toStdString();
        EXPECT_EQ(tool.out(), QByteArray());
        EXPECT_EQ(tool.err(), QByteArray());
    }
    // A connection still waiting to be accepted would not have taken its ID yet, so the loop runs
    // before the IDs are compared.
    test::runLoopFor(50);
    EXPECT_EQ(hooks->server().nextID(), next); // nothing connected
    EXPECT_TRUE(module->events.empty());
}

TEST_F(ClaudeHookServerTest, OversizedInputs)
{
    // The line limit is 65536 bytes, so one big member is too much alone, while the medium one
    // fits.
    const QByteArray big(70000, 'x');
    const QByteArray medium(20000, 'm');
    const ConnectionID next = hooks->server().nextID();
    // A permission request is not shortened to fit. The tool gives up without connecting, and
    // prints nothing.
    NotchRun permission(toolEnvironment(), R"({"hook_event_name":"PermissionRequest","tool_input":{"content":")" + big + R"("}})");
    ASSERT_TRUE(permission.finish());
    EXPECT_EQ(permission.exitCode(), 0);
    EXPECT_EQ(permission.out(), QByteArray());
    test::runLoopFor(50);
    EXPECT_EQ(hooks->server().nextID(), next);

    // Other events lose their largest members until the line fits.
    NotchRun post(toolEnvironment(), R"({"hook_event_name":"PostToolUse","session_id":"s","tool_response":{"stdout":")" + big
            + R"("},"tool_input":{"command":")" + medium + R"("},"extra":")" + big + R"("})");
    ASSERT_TRUE(eventsArrive(1));
    ASSERT_TRUE(post.finish());
    // The two members of about 70000 bytes are dropped whole. The remaining tool_input of about
    // 20000 bytes fits, so it arrives untouched.
    EXPECT_EQ(module->events.front().message.payload,
        JSONValue::object({{QStringLiteral("hook_event_name"), "PostToolUse"}, {QStringLiteral("session_id"), "s"},
            {QStringLiteral("tool_input"), JSONValue::object({{QStringLiteral("command"), QString::fromLatin1(medium)}})}}));

    // A line just within the limit goes as it is.
    const QByteArray exact = R"({"hook_event_name":"PermissionRequest","p":")";
    const QByteArray prefix = R"({"payload":)";
    const QByteArray rest = R"(,"pid":)" + QByteArray::number(::getpid()) + R"(,"sentAt":1797628740.123,"remoteControl":false})";
    // Fills the line to exactly 65536 bytes; the 2 is for the closing quote and brace. With a
    // five-digit process ID that is 65536 - 11 - 59 - 44 - 2 = 65420. The sum relies on
    // toolEnvironment() setting no entrypoint, terminal or pane, which would add members.
    const QByteArray fill(65536 - prefix.size() - rest.size() - exact.size() - 2, 'f');
    NotchRun fits(toolEnvironment(), exact + fill + "\"}");
    ASSERT_TRUE(eventsArrive(2));
    EXPECT_TRUE(module->events.back().held);
    EXPECT_EQ(module->events.back().message.payload.member(QStringLiteral("p"))->string()->size(), fill.size());
}

TEST_F(ClaudeHookServerTest, LinesThatAreNotHookMessagesAreLoggedAndAnsweredEmpty)
{
    SocketTestClient client(path);
    // The first three lines each lack one required member: remoteControl, sentAt, payload. The
    // next five have a member of the wrong type, and the last two aren't JSON objects.
    const QByteArray bad[] = {
        message("{}", R"("sentAt":1)"),
        message("{}", R"("remoteControl":false)"),
        R"({"remoteControl":false,"sentAt":1})" "\n",
        message("{}", R"("remoteControl":"no","sentAt":1)"),
        message("{}", R"("remoteControl":false,"sentAt":"1")"),
        message("{}", R"("pid":3.5,"remoteControl":false,"sentAt":1)"),
        message("{}", R"("pid":"7","remoteControl":false,"sentAt":1)"),
        message("{}", R"("tmuxPane":5,"remoteControl":false,"sentAt":1)"),
        "[1]\n",
        "not json\n",
    };
    for (const QByteArray& line : bad) {
        // Cleared for each line so that the comparison below proves exactly one log entry per
        // line. All the lines use one connection, so a bad line must not close it.
        logs.clear();
        ASSERT_TRUE(client.write(line));
        EXPECT_EQ(client.readLine(), QByteArray("{}")) << line.toStdString();
        EXPECT_EQ(claudeLog(), QStringList{QStringLiteral("A hook sent a line that isn't a ClaudeHookMessage; ignoring it")});
    }
    EXPECT_TRUE(module->events.empty());
    // A refused line doesn't count as a sign of life from a hook.
    EXPECT_FALSE(hooks->lastEventAt().isValid());

    // Optional members may be null; a payload without an event name still reaches the owner.
    ASSERT_TRUE(client.write(message(R"("just text")", R"("pid":null,"entrypoint":null,"remoteControl":true,"sentAt":2,"other":[1])")));
    // The unknown member is ignored, and a payload that is a bare string has no event name, so
    // nothing is held and the empty reply comes at once.
    EXPECT_EQ(client.readLine(), QByteArray("{}"));
    ASSERT_EQ(module->events.size(), 1u);
    EXPECT_EQ(module->events[0].message.payload, JSONValue("just text"));
    EXPECT_FALSE(module->events[0].message.eventName());
    EXPECT_TRUE(module->events[0].message.remoteControl);
    EXPECT_EQ(hooks->lastEventAt(), clock.now());
}

TEST_F(ClaudeHookServerTest, UsageLinesAreAnsweredAtOnce)
{
    // The line claims process 42, which isn't this client. For an event that is passed on as it
    // stands; only a listen has its process compared with the peer.
    SocketTestClient client(path);
    ASSERT_TRUE(client.write(message(R"({"hook_event_name":"TavikUsage","session_id":"s","cwd":"/w","context":{"percent":12},"rate_limits":[]})",
        R"("pid":42,"remoteControl":false,"sentAt":1)")));
    EXPECT_EQ(client.readLine(), QByteArray("{}"));
    ASSERT_EQ(module->events.size(), 1u);
    EXPECT_FALSE(module->events[0].held);
    EXPECT_EQ(module->events[0].message.eventName(), QStringLiteral("TavikUsage"));
}

TEST_F(ClaudeHookServerTest, AListenerGetsCommandsAtOnceOrFromItsQueue)
{
    const qint32 self = qint32(::getpid());
    SocketTestClient mod(path);
    ASSERT_TRUE(mod.write(listen(self)));
    ASSERT_TRUE(waitUntil([&] { return !hooks->listeners().empty(); }));
    EXPECT_EQ(hooks->listeningPIDs(), QSet<qint32>{self});
    // Each entry is the whole set of listening processes after a change, not just the one that
    // came or went.
    EXPECT_EQ(module->listenerChanges, std::vector<QSet<qint32>>{QSet<qint32>{self}});
    EXPECT_EQ(claudeLog(), QStringList{QStringLiteral("The mod of Claude Code process %1 is listening").arg(self)});
    // A listen is neither relayed as an event nor counted in lastEventAt().
    EXPECT_TRUE(module->events.empty());
    EXPECT_FALSE(hooks->lastEventAt().isValid());

    // A waiting listener takes the command at once, slashes unescaped.
    EXPECT_TRUE(hooks->send(ClaudeModCommand::reply(QStringLiteral("look in /tmp/x")), self));
    EXPECT_EQ(mod.readLine(), QByteArray(R"({"output":{"command":"reply","text":"look in /tmp/x"}})"));
    // Taking a command ends the wait, but the connection remains a listener. That is why the next
    // sends succeed and queue. The key 1 is the ID of the first connection to this fresh server.
    EXPECT_FALSE(hooks->listeners().at(1).isWaiting);

    // Meanwhile commands queue, oldest first, and come with the next listens.
    EXPECT_TRUE(hooks->send(ClaudeModCommand::stop(), self));
    EXPECT_TRUE(hooks->send(ClaudeModCommand::reply(QStringLiteral("two")), self));
    EXPECT_EQ(hooks->queuedCommands().at(self).size(), 2u);
    ASSERT_TRUE(mod.write(listen(self)));
    EXPECT_EQ(mod.readLine(), QByteArray(R"({"output":{"command":"stop"}})"));
    ASSERT_TRUE(mod.write(listen(self)));
    EXPECT_EQ(mod.readLine(), QByteArray(R"({"output":{"command":"reply","text":"two"}})"));
    // The process's entry goes away with its last command, so the map is empty rather than holding
    // an empty queue.
    EXPECT_TRUE(hooks->queuedCommands().empty());
    ASSERT_TRUE(mod.write(listen(self)));
    // A kept listen gets no reply to wait for, so the test waits until the line has been read and
    // then lets the server handle it.
    ASSERT_TRUE(mod.waitUntilRead());
    test::runLoopFor(20);
    EXPECT_TRUE(hooks->listeners().at(1).isWaiting);
    EXPECT_EQ(claudeLog().size(), 1); // logged once per connection
    EXPECT_EQ(module->listenerChanges.size(), 1u);

    // A process without listeners gets nothing queued.
    EXPECT_FALSE(hooks->send(ClaudeModCommand::stop(), self + 1));
    // The refused send must not leave an entry behind for a process that nobody listens for.
    EXPECT_FALSE(hooks->queuedCommands().count(self + 1));
}

TEST_F(ClaudeHookServerTest, TheNewestWaitingConnectionTakesTheCommand)
{
    const qint32 self = qint32(::getpid());
    SocketTestClient older(path), newer(path);
    ASSERT_TRUE(older.write(listen(self)));
    ASSERT_TRUE(waitUntil([&] { return hooks->listeners().size() == 1; }));
    ASSERT_TRUE(newer.write(listen(self)));
    ASSERT_TRUE(waitUntil([&] { return hooks->listeners().size() == 2; }));
    // The second connection belongs to the same process, so the set of processes is unchanged and
    // isn't reported again, while the log has one line per connection.
    EXPECT_EQ(module->listenerChanges.size(), 1u);
    EXPECT_EQ(claudeLog().size(), 2);

    EXPECT_TRUE(hooks->send(ClaudeModCommand::stop(), self));
    EXPECT_EQ(newer.readLine(), QByteArray(R"({"output":{"command":"stop"}})"));
    // Leaves time for a copy sent to the older connection by mistake to arrive before its buffer
    // is checked.
    test::runLoopFor(20);
    EXPECT_TRUE(older.received().isEmpty());
    EXPECT_TRUE(hooks->listeners().at(1).isWaiting);
    EXPECT_TRUE(hooks->send(ClaudeModCommand::stop(), self));
    EXPECT_EQ(older.readLine(), QByteArray(R"({"output":{"command":"stop"}})"));

    // Both answered: the next command waits in the queue; it goes with the last listener.
    EXPECT_TRUE(hooks->send(ClaudeModCommand::reply(QStringLiteral("lost")), self));
    newer.close();
    ASSERT_TRUE(waitUntil([&] { return hooks->listeners().size() == 1; }));
    // The queue belongs to the process, not to a connection, so it outlives the newer one as long
    // as the older one is there.
    EXPECT_EQ(hooks->queuedCommands().count(self), 1u);
    older.close();
    ASSERT_TRUE(waitUntil([&] { return hooks->listeners().empty(); }));
    EXPECT_TRUE(hooks->queuedCommands().empty());
    EXPECT_TRUE(hooks->listeningPIDs().isEmpty());
    EXPECT_EQ(module->listenerChanges.back(), QSet<qint32>{});
    EXPECT_TRUE(module->closed.empty()); // listeners are not held requests
}

TEST_F(ClaudeHookServerTest, ListensThatAreNotKeptGetTheEmptyObject)
{
    const qint32 self = qint32(::getpid());
    QProcess sibling;
    prepareChildProcess(sibling);
    sibling.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(sibling.waitForStarted());
    // The module turns down this one process ID, so a refusal by the owner can be told from one by
    // the server's check of the peer.
    module->wants = [&](qint32 pid) { return pid != 4242; };

    struct Case {
        const char* name;
        QByteArray line;
        bool logged;
    };
    // The client runs in the test process, so the peer is the test itself. The sibling is its
    // child, not an ancestor, and 0 is no process that could match; both claims are logged. A
    // missing or unwanted pid is turned down silently.
    const Case cases[] = {
        {"no pid", message(R"({"hook_event_name":"TavikListen"})"), false},
        {"not wanted", listen(4242), false},
        {"a process that is not the peer nor its ancestor", listen(sibling.processId()), true},
        {"pid 0", listen(0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        SocketTestClient mod(path);
        ASSERT_TRUE(mod.write(c.line));
        EXPECT_EQ(mod.readLine(), QByteArray("{}"));
        EXPECT_TRUE(hooks->listeners().empty());
        EXPECT_EQ(claudeLog().size(), c.logged ? 1 : 0) << claudeLog().join(QLatin1Char('|')).toStdString();
    }
    EXPECT_TRUE(module->listenerChanges.empty());
    EXPECT_TRUE(module->events.empty());

    // A listener whose next listen is refused stops being one.
    SocketTestClient mod(path);
    ASSERT_TRUE(mod.write(listen(self)));
    ASSERT_TRUE(waitUntil([&] { return hooks->listeners().size() == 1; }));
    EXPECT_TRUE(hooks->send(ClaudeModCommand::stop(), self));
    // Reading the first command ends the wait, so the next one is queued and the refused listen
    // has something to discard.
    EXPECT_TRUE(mod.readLine());
    ASSERT_TRUE(hooks->send(ClaudeModCommand::stop(), self)); // queued
    ASSERT_TRUE(mod.write(listen(4242)));
    EXPECT_EQ(mod.readLine(), QByteArray("{}"));
    EXPECT_TRUE(hooks->listeners().empty());
    EXPECT_TRUE(hooks->queuedCommands().empty());
    // The whole history: the process appears once and disappears once, and the refused listens
    // before it left no trace.
    EXPECT_EQ(module->listenerChanges, (std::vector<QSet<qint32>>{QSet<qint32>{self}, QSet<qint32>{}}));
    sibling.kill();
    sibling.waitForFinished();
}

TEST_F(ClaudeHookServerTest, AHelperStartedByTheProcessMayListenForIt)
{
    // The peer is a child of this process claiming this process (its parent), or itself.
    const char* script = "import os, socket, sys\n"
                         "s = socket.socket(socket.AF_UNIX)\n"
                         "s.connect(sys.argv[1])\n"
                         "pid = os.getppid() if sys.argv[2] == 'parent' else os.getpid()\n"
                         "s.sendall(('{\"payload\":{\"hook_event_name\":\"TavikListen\"},\"pid\":%d,\"remoteControl\":false,\"sentAt\":1}\\n' % pid).encode())\n"
                         "print(s.makefile().readline(), end='')\n";
    for (const char* who : {"parent", "self"}) {
        SCOPED_TRACE(who);
        QProcess helper;
        prepareChildProcess(helper);
        helper.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path, QString::fromLatin1(who)});
        ASSERT_TRUE(helper.waitForStarted());
        // Must be read while the helper runs, because QProcess reports 0 afterwards. It waits for
        // a command, so it can't have ended yet.
        const qint32 claimed = QByteArrayView(who) == "parent" ? qint32(::getpid()) : qint32(helper.processId());
        ASSERT_TRUE(waitUntil([&] { return hooks->listeningPIDs().contains(claimed); }));
        EXPECT_TRUE(hooks->send(ClaudeModCommand::reply(QStringLiteral("hi")), claimed));
        ASSERT_TRUE(waitUntil([&] { return helper.state() == QProcess::NotRunning; }));
        EXPECT_EQ(helper.readAllStandardOutput(), QByteArray(R"({"output":{"command":"reply","text":"hi"}})" "\n"));
        // The next round must not start with this listener still registered.
        ASSERT_TRUE(waitUntil([&] { return hooks->listeners().empty(); }));
    }
}

TEST_F(ClaudeHookServerTest, StoppingTheSocketRemovesEveryListener)
{
    const qint32 self = qint32(::getpid());
    SocketTestClient mod(path);
    ASSERT_TRUE(mod.write(listen(self)));
    ASSERT_TRUE(waitUntil([&] { return !hooks->listeners().empty(); }));
    // As with held requests, the listeners are gone and the change is reported before stop()
    // returns, so no wait is needed.
    hooks->server().stop();
    EXPECT_TRUE(hooks->listeners().empty());
    EXPECT_TRUE(hooks->listeningPIDs().isEmpty());
    EXPECT_EQ(module->listenerChanges.back(), QSet<qint32>{});
    EXPECT_FALSE(hooks->send(ClaudeModCommand::stop(), self));
}

TEST(ClaudeHookMessage, EncodesAndDecodesTheSameRecord)
{
    // The terminal is left empty to show that an absent member is omitted from the line instead of
    // written as null. The time ends in .25, which a double holds exactly, so equality after
    // decoding is a fair test.
    ClaudeHookMessage m{JSONValue::object({{QStringLiteral("hook_event_name"), "Stop"}, {QStringLiteral("cwd"), "/a/b"}}), 77,
        QStringLiteral("sdk-ts"), std::nullopt, QStringLiteral("%1"), true, 1797628740.25};
    const QByteArray line = m.encode();
    EXPECT_TRUE(line.contains("\"cwd\":\"/a/b\""));
    EXPECT_FALSE(line.contains("terminal"));
    EXPECT_EQ(ClaudeHookMessage::decode(line), m);

    EXPECT_EQ(ClaudeHookReply{}.encode(), QByteArray("{}"));
    // JSON has no form for NaN, so an output that can't be encoded falls back to the empty reply.
    EXPECT_EQ(ClaudeHookReply{JSONValue(std::nan(""))}.encode(), QByteArray("{}"));
    EXPECT_EQ(ClaudeHookReply::decode(R"({"output":{"a":"/x"}})")->output, JSONValue::object({{QStringLiteral("a"), "/x"}}));
    // An empty object is still a valid reply; it is just one without output.
    EXPECT_FALSE(ClaudeHookReply::decode("{}")->output);
}
