// The plugin as the real `claude` from its npm package sees it, offline and in a private home.
#include "app/core/ChildProcess.h"
#include "app/core/Log.h"
#include "claude/link/ClaudeHookServer.h"
#include "claude/link/ClaudePlugin.h"

#include "FakeClaude.h"
#include "RecordingModule.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

using namespace tavik;
using tavik::test::waitUntil;

namespace {

// Gives the test a home of its own in a temporary folder, with the real command linked at
// .local/bin/claude and a ClaudePlugin that works on the same home. The session is a member so
// that TearDown can stop it when an assertion ends the test early.
class ClaudePluginCodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a missing command gives
        // this one message and not a row of later failures.
        const QString claude = qEnvironmentVariable("TAVIK_CLAUDE");
        ASSERT_TRUE(ClaudeCLI::isExecutableFile(claude))
            << "no claude at \"" << claude.toStdString() << "\": ctest installs it (tavik_claude_code_install)";
        QDir().mkpath(home() + QStringLiteral("/.local/bin"));
        ASSERT_TRUE(QFile::link(claude, home() + QStringLiteral("/.local/bin/claude")));
        plugin.cli = std::make_shared<ClaudeCLI>(ClaudeCLI::Host{home(), environment()});
        plugin.supportFolder = home() + QStringLiteral("/.local/share/Tavik");
        plugin.environment = {{QStringLiteral("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC"), QStringLiteral("1")}};
        // The empty middle field means there is no registration script, so the plugin consists of
        // four files.
        plugin.bundle = {QStringLiteral("0.1.0"), {}, qEnvironmentVariable("TAVIK_NOTCH_TOOL")};
    }

    void TearDown() override
    {
        // The negative pid signals the process group whose id is the session's pid, so helpers in
        // that group end too; this counts on the session leading a group of its own. Waiting
        // afterwards reaps it before the temporary folder goes.
        if (session.state() != QProcess::NotRunning) {
            ::kill(-pid_t(session.processId()), SIGKILL);
            session.waitForFinished();
        }
    }

    QString home() const { return dir.file(QStringLiteral("home")); }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        // Either variable would defeat the private home: CLAUDE_CONFIG_DIR is used ahead of
        // ~/.claude, and the hook script takes NOTCH_HOOK_TOOL ahead of the link that connecting
        // makes.
        env.remove(QStringLiteral("CLAUDE_CONFIG_DIR"));
        env.remove(QStringLiteral("NOTCH_HOOK_TOOL"));
        env.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/false"));
        return env;
    }

    // "plugin validate" of a folder: its exit status and what it said.
    std::pair<int, QString> validate(const QString& path)
    {
        const auto result = plugin.cli->runBlocking({QStringLiteral("plugin"), QStringLiteral("validate"), path}, plugin.environment,
            std::chrono::seconds(60));
        const auto* output = std::get_if<ClaudeCLI::Output>(&result);
        // Without an Output there is no exit status to judge; -1 can't pass for success, and the
        // failure's text takes the place of what was said.
        if (!output)
            return {-1, describe(std::get<ClaudeCLI::Failure>(result))};
        return {output->status, QString::fromUtf8(output->standardOutput) + output->standardError};
    }

    std::optional<QList<ClaudePlugin::InstalledPlugin>> listed()
    {
        const auto run = plugin.runChecked({QStringLiteral("plugin"), QStringLiteral("list"), QStringLiteral("--json")});
        // Records the failure here and returns nullopt, so a caller must assert on the result
        // before using it.
        if (const auto* failure = std::get_if<ClaudePlugin::Failure>(&run)) {
            ADD_FAILURE() << failure->message.toStdString();
            return std::nullopt;
        }
        return ClaudePlugin::decodePluginList(std::get<ClaudeCLI::Output>(run).standardOutput);
    }

    test::TempDir dir;
    ClaudePlugin plugin;
    QProcess session;
};

} // namespace

TEST_F(ClaudePluginCodeTest, ClaudeCodeAcceptsThePluginAndItsHooksReachTheApp)
{
    ASSERT_EQ(plugin.writeFiles(plugin.pluginFiles()), std::nullopt);
    for (const QString& path : {plugin.pluginFolder() + QStringLiteral("/tavik"), plugin.pluginFolder()}) {
        const auto [status, said] = validate(path);
        EXPECT_EQ(status, 0) << path.toStdString() << ": " << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("Validation passed"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("unquoted"), Qt::CaseInsensitive)) << said.toStdString();
    }

    EXPECT_EQ(plugin.statusBlocking(), ClaudePlugin::Status::of(ClaudePlugin::Status::Kind::NotInstalled));
    LogCapture log;
    ASSERT_EQ(plugin.connectBlocking(false), std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("Connected Claude Code"), QStringLiteral("claude-code")));
    const auto plugins = listed();
    ASSERT_TRUE(plugins);
    const auto ours = std::find_if(plugins->begin(), plugins->end(), [](const auto& p) { return p.id == QStringLiteral("tavik@tavik"); });
    ASSERT_NE(ours, plugins->end());
    EXPECT_TRUE(ours->enabled);
    EXPECT_EQ(ours->scope, QStringLiteral("user"));
    EXPECT_EQ(plugin.statusBlocking(), ClaudePlugin::Status::of(ClaudePlugin::Status::Kind::Enabled));
    // Connecting again finds everything in place.
    EXPECT_EQ(plugin.connectBlocking(false), std::nullopt);

    // A session's hooks go through the installed script and the linked tool to the hook socket.
    const QString socket = dir.file(QStringLiteral("claude.sock"));
    ClaudeHookServer hooks(std::make_unique<ActivitySocketServer>(socket, ClaudeHookServer::kMaxClients));
    test::RecordingModule module(hooks);
    hooks.start();
    ASSERT_TRUE(hooks.server().isListening());
    QProcessEnvironment env = environment();
    // The session passes its environment on to its hooks, which is how the tool comes to use this
    // test's socket.
    env.insert(QStringLiteral("NOTCH_CLAUDE_SOCKET"), socket);
    env.insert(QStringLiteral("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC"), QStringLiteral("1"));
    session.setProcessEnvironment(env);
    session.setWorkingDirectory(dir.path());
    prepareChildProcess(session);
    session.start(home() + QStringLiteral("/.local/bin/claude"), {QStringLiteral("-p"), QStringLiteral("hello")});
    ASSERT_TRUE(session.waitForStarted());
    // Taken while the process runs, since QProcess gives 0 once it has ended.
    const qint32 pid = qint32(session.processId());
    auto names = [&] {
        QStringList out;
        for (const auto& e : module.events)
            out.append(e.message.eventName().value_or(QStringLiteral("?")));
        // Hooks other than PermissionRequest are asynchronous and may arrive in any order, so the
        // names are compared sorted.
        out.sort();
        return out;
    };
    ASSERT_TRUE(waitUntil([&] { return session.state() == QProcess::NotRunning; }, 60000));
    // Asynchronous hooks may still deliver after the session has ended, hence a second wait. It
    // stops at four or more events, and the exact comparison below catches a wrong or surplus
    // name.
    ASSERT_TRUE(waitUntil([&] { return module.events.size() >= 4; }, 30000)) << names().join(' ').toStdString();
    // Offline the prompt gets no answer, so the turn ends with StopFailure and no Stop.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("SessionEnd"), QStringLiteral("SessionStart"), QStringLiteral("StopFailure"),
                           QStringLiteral("UserPromptSubmit")}));
    // The pid has to be that of the claude process, not of the shell or tool that carried the
    // event.
    for (const auto& event : module.events)
        EXPECT_EQ(event.message.pid, pid) << event.message.eventName().value_or(QString()).toStdString();

    ASSERT_EQ(plugin.disconnectBlocking(), std::nullopt);
    const auto after = listed();
    ASSERT_TRUE(after);
    EXPECT_TRUE(std::none_of(after->begin(), after->end(), [](const auto& p) { return p.id == QStringLiteral("tavik@tavik"); }));
    EXPECT_FALSE(QFileInfo::exists(plugin.pluginFolder()));
}
