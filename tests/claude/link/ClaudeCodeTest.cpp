// Against the real `claude` from its npm package, installed by the test set-up, offline and in
// a private home folder.
#include "app/core/ChildProcess.h"
#include "claude/link/ClaudeAgentRecord.h"
#include "claude/link/ClaudeCLI.h"
#include "claude/link/ClaudeCommand.h"
#include "claude/link/ClaudeHookServer.h"
#include "claude/link/ClaudeSessionWatcher.h"

#include "FakeClaude.h"
#include "ManualScheduler.h"
#include "RecordingModule.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using namespace tavik;
using tavik::test::waitUntil;

namespace {

// Gives each test a private home with `claude` linked into it, a runner for short commands and a
// QProcess for a whole session. Short commands go through run(); startSession() starts the program
// directly, with hooks taken from the settings file it writes.
class ClaudeCodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        claude = qEnvironmentVariable("TAVIK_CLAUDE");
        // A fatal failure here skips the test body, but TearDown still runs, so it must cope with
        // a session that was never started.
        ASSERT_TRUE(ClaudeCLI::isExecutableFile(claude))
            << "no claude at \"" << claude.toStdString() << "\": ctest installs it (tavik_claude_code_install)";
        QDir().mkpath(home() + QStringLiteral("/.local/bin"));
        // .local/bin/claude is the first path the runner looks at, so this link wins over any
        // other installation on the machine.
        ASSERT_TRUE(QFile::link(claude, home() + QStringLiteral("/.local/bin/claude")));
        ClaudeCLI::Host host{home(), environment()};
        cli = std::make_shared<ClaudeCLI>(host);
    }

    void TearDown() override
    {
        // The negative pid addresses a process group, so the session has to lead one of its own.
        // Waiting afterwards reaps it before the QProcess is destroyed.
        if (session.state() != QProcess::NotRunning) {
            ::kill(-pid_t(session.processId()), SIGKILL);
            session.waitForFinished();
        }
        // Claude Code runs its hooks apart from its own process group.
        const qint64 hook = test::readFile(hookPIDFile()).trimmed().toLongLong();
        // Without a noted pid the number is 0, and kill(0) would signal the test's own process
        // group; 1 is the system's first process. Neither may be signalled.
        if (hook > 1)
            ::kill(pid_t(hook), SIGKILL);
    }

    // A hook that holds the session (a prompt's hook is waited for) and notes its pid.
    QString hookPIDFile() const { return dir.file(QStringLiteral("hook.pid")); }
    // `exec` replaces the shell with sleep under the same pid, so the number in the file is that
    // of the process to kill. The text is pasted into a JSON string, so it must contain no double
    // quotes.
    QByteArray holdingHook() const { return "echo $$ > '" + hookPIDFile().toUtf8() + "'; exec sleep 60"; }

    QString home() const { return dir.file(QStringLiteral("home")); }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        // An inherited value would point Claude Code at the user's own settings instead of those
        // below the private home.
        env.remove(QStringLiteral("CLAUDE_CONFIG_DIR"));
        // As a login shell, /bin/false prints nothing, so the lookup through it can't turn up
        // another `claude`.
        env.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/false"));
        return env;
    }
    // What every run passes on: the runner removes CLAUDE_CODE_ variables from what it inherits.
    static ClaudeCLI::Environment quiet() { return {{QStringLiteral("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC"), QStringLiteral("1")}}; }

    ClaudeCLI::Output run(const ClaudeCommand& command)
    {
        // The time out is dereferenced unchecked, so a command without one, such as attach, can't
        // be run through here. A non-zero status isn't a failure at this point; callers check it
        // themselves.
        const ClaudeCLI::Result result = cli->runBlocking(command.arguments, quiet(), *command.timeout);
        if (const auto* failure = std::get_if<ClaudeCLI::Failure>(&result)) {
            ADD_FAILURE() << describe(*failure).toStdString();
            return {};
        }
        return std::get<ClaudeCLI::Output>(result);
    }

    // `claude -p hello` with hooks from the user settings, run from a folder of the test.
    void startSession(const QByteArray& hooks, const QProcessEnvironment& extra = {})
    {
        // `hooks` is a complete JSON object. The file has to be written before the start, so that
        // the session finds its hooks from the first event on.
        test::writeFile(home() + QStringLiteral("/.claude/settings.json"), "{\"hooks\": " + hooks + "}\n");
        QProcessEnvironment env = environment();
        env.insert(extra);
        for (const auto& [name, value] : quiet())
            env.insert(name, value);
        session.setProcessEnvironment(env);
        session.setWorkingDirectory(dir.path());
        prepareChildProcess(session);
        session.start(claude, {QStringLiteral("-p"), QStringLiteral("hello")});
        // A fatal failure leaves only this helper; the calling test goes on.
        ASSERT_TRUE(session.waitForStarted());
    }

    // Declared first and so destroyed last: the folder outlives the session that runs in it.
    test::TempDir dir;
    QString claude;
    std::shared_ptr<ClaudeCLI> cli;
    QProcess session;
};

} // namespace

TEST_F(ClaudeCodeTest, VersionParsesAndTheListsDecode)
{
    const ClaudeCLI::Output version = run(ClaudeCommand::version());
    const std::optional<QList<qint64>> numbers = ClaudeCommand::versionNumbers(QString::fromUtf8(version.standardOutput));
    ASSERT_TRUE(numbers) << version.standardOutput.toStdString();
    const QStringList expected = qEnvironmentVariable("TAVIK_CLAUDE_VERSION").split(QLatin1Char('.'));
    // The sizes have to match before the loop, which indexes `numbers` by the length of the
    // expected version.
    ASSERT_EQ(numbers->size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(numbers->at(i), expected[i].toLongLong());

    const ClaudeCLI::Output plugins = run(ClaudeCommand::pluginList());
    EXPECT_EQ(plugins.status, 0) << ClaudeCommand::failureMessage(plugins).toStdString();
    EXPECT_TRUE(ClaudeCommand::installedPlugins(plugins.standardOutput)) << plugins.standardOutput.toStdString();
    const ClaudeCLI::Output markets = run(ClaudeCommand::marketplaceList());
    EXPECT_EQ(markets.status, 0) << ClaudeCommand::failureMessage(markets).toStdString();
    // Compared with an empty list, not just tested for emptiness: output that can't be decoded
    // gives no list at all and fails here. The same holds for the agents below.
    EXPECT_EQ(ClaudeCommand::marketplaces(markets.standardOutput), QList<ClaudeCommand::Marketplace>{});
    const ClaudeCLI::Output agents = run(ClaudeCommand::agents());
    EXPECT_EQ(agents.status, 0) << ClaudeCommand::failureMessage(agents).toStdString();
    EXPECT_EQ(ClaudeAgentRecord::decodeList(agents.standardOutput), QList<ClaudeAgentRecord>{});

    // A plugin command that fails tells why.
    const ClaudeCLI::Output failed = run({{QStringLiteral("plugin"), QStringLiteral("marketplace"), QStringLiteral("remove"), QStringLiteral("tavik")},
        std::chrono::seconds(60)});
    // The private home has no marketplace of that name, so removing it is a dependable way to make
    // the command fail.
    EXPECT_NE(failed.status, 0);
    EXPECT_FALSE(ClaudeCommand::failureMessage(failed).isEmpty());
}

TEST_F(ClaudeCodeTest, TheWatcherListsARunningSessionAndDropsItWhenItEnds)
{
    test::ManualScheduler scheduler;
    ClaudeSessionWatcher watcher(cli, home() + QStringLiteral("/.claude/sessions"), scheduler);
    std::vector<QList<ClaudeAgentRecord>> reports;
    // Each report is kept, as the test counts them to tell a new one from those already seen.
    watcher.setOnChange([&](const QList<ClaudeAgentRecord>& r) { reports.push_back(r); });
    watcher.start();
    ASSERT_TRUE(waitUntil([&] { return !reports.empty(); }, 30000));
    EXPECT_TRUE(watcher.isAvailable());

    // The prompt's hook holds the session while it is listed.
    const QString marker = hookPIDFile();
    startSession(R"({"UserPromptSubmit": [{"hooks": [{"type": "command", "command": ")" + holdingHook() + R"("}]}]})");
    const qint32 pid = qint32(session.processId());
    auto listed = [&] {
        for (const ClaudeAgentRecord& r : watcher.records())
            if (r.pid == pid)
                return true;
        return false;
    };
    // Scheduled work waits until the test moves the time on, so each round advances by one
    // debounce if something is pending. The marker is awaited too: once it exists, TearDown can
    // find the hook's pid, and the hook would outlive a kill of the session's group.
    ASSERT_TRUE(waitUntil(
        [&] {
            if (scheduler.pendingCount() > 0)
                scheduler.advance(ClaudeSessionWatcher::kDebounce);
            return listed() && QFile::exists(marker);
        },
        60000));
    // The result is dereferenced without a check for the end, which rests on listed() having just
    // been true.
    const ClaudeAgentRecord& record = *std::find_if(watcher.records().begin(), watcher.records().end(), [&](const auto& r) { return r.pid == pid; });
    EXPECT_EQ(record.cwd, dir.path());
    EXPECT_FALSE(record.sessionId.isEmpty());

    // Counted before the kill, since reports from the start and the listing are already there and
    // would satisfy the wait at once.
    const size_t before = reports.size();
    ::kill(-pid_t(pid), SIGKILL);
    // Time isn't advanced in this wait, so the report on the ended session has to come without the
    // debounce.
    ASSERT_TRUE(waitUntil([&] { return reports.size() > before; }, 30000));
    EXPECT_FALSE(listed());
}

TEST_F(ClaudeCodeTest, HookEventsOfARealSessionReachTheHookServerWithTheClaudeProcess)
{
    const QString path = dir.file(QStringLiteral("claude.sock"));
    ClaudeHookServer hooks(std::make_unique<ActivitySocketServer>(path, ClaudeHookServer::kMaxClients));
    test::RecordingModule module(hooks);
    hooks.start();
    ASSERT_TRUE(hooks.server().isListening());

    // As the plugin runs the tool: asynchronously for these events.
    const QByteArray command = "\"'" + qgetenv("TAVIK_NOTCH_TOOL") + "' claude-hook\"";
    QByteArray config = "{";
    for (const char* event : {"SessionStart", "UserPromptSubmit", "StopFailure", "SessionEnd"}) {
        // The text starts as a lone `{` of size 1, so the comma is left out before the first event
        // only.
        if (config.size() > 1)
            config += ",";
        // The command brings its own double quotes for JSON; the single quotes inside them keep a
        // tool path with spaces together in the shell.
        config += QByteArray("\"") + event + R"(": [{"hooks": [{"type": "command", "async": true, "command": )" + command + "}]}]";
    }
    config += "}";
    QProcessEnvironment extra;
    // The hook tool inherits this from the session and so reports to the test's socket.
    extra.insert(QStringLiteral("NOTCH_CLAUDE_SOCKET"), path);
    startSession(config, extra);
    const qint32 pid = qint32(session.processId());
    auto names = [&] {
        QStringList out;
        // An event without a name becomes `?`, so it breaks the comparison below instead of going
        // unnoticed.
        for (const auto& e : module.events)
            out.append(e.message.eventName().value_or(QStringLiteral("?")));
        return out;
    };
    ASSERT_TRUE(waitUntil([&] { return module.events.size() >= 4; }, 60000)) << names().join(QLatin1Char(' ')).toStdString();
    // Waiting for the end as well gives surplus events a chance to arrive before the exact list is
    // compared.
    ASSERT_TRUE(waitUntil([&] { return session.state() == QProcess::NotRunning; }, 60000));
    // Asynchronous hooks run side by side and may arrive in any order, so the names are compared
    // sorted. StopFailure is among them because the prompt can't be answered offline.
    QStringList sorted = names();
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{QStringLiteral("SessionEnd"), QStringLiteral("SessionStart"), QStringLiteral("StopFailure"),
                          QStringLiteral("UserPromptSubmit")}));
    for (const auto& event : module.events) {
        const std::string name = event.message.eventName().value_or(QString()).toStdString();
        // The pid must be that of the session, not of the short-lived hook tool that sent the
        // message.
        EXPECT_EQ(event.message.pid, pid) << name;
        EXPECT_FALSE(event.held) << name;
        EXPECT_TRUE(event.message.sessionID()) << name;
        // A cwd that isn't a string is compared as an empty one, and so fails.
        EXPECT_EQ(event.message.payload.member(QStringLiteral("cwd"))->string() ? *event.message.payload.member(QStringLiteral("cwd"))->string() : QString(),
            dir.path()) << name;
    }
    EXPECT_TRUE(hooks.lastEventAt().isValid());
}
