/*
 * Tests ClaudePlugin against a scripted claude command, a shell script that answers from files in
 * a control folder and logs its arguments. A test sets what Claude Code would report, calls the
 * plugin and compares the result, the commands in their order, the files and links on disk and the
 * captured log. The expected file contents are spelled out here, so a changed byte in the plugin's
 * output fails. Table tests run their rows on one fixture, so they replace the answers for each
 * row and empty the control folder where counts matter. The last test covers the callback forms,
 * which need the event loop.
 */
#include "claude/link/ClaudePlugin.h"

#include "app/core/Log.h"

#include "FakeClaude.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include <sys/stat.h>

using namespace tavik;
using tavik::test::readFile;
using tavik::test::writeFile;

namespace {

// The plugin's JSON has sorted keys, two-space indents, a space on both sides of the colon and a
// final newline, and the text here must match it byte for byte. The source is relative to the
// marketplace folder: ./tavik is where the plugin's other files go.
const QByteArray kMarketplaceJSON = R"({
  "description" : "Kept by Tavik, which writes it when you connect Claude Code.",
  "name" : "tavik",
  "owner" : {
    "name" : "Tavik"
  },
  "plugins" : [
    {
      "description" : "Shows what each Claude Code session is doing in the notch, answers permission prompts from it, and lets it stop a session or send it a prompt.",
      "name" : "tavik",
      "source" : "./tavik"
    }
  ]
}
)";

QByteArray pluginJSON(const QByteArray& version)
{
    return R"({
  "author" : {
    "name" : "Tavik"
  },
  "description" : "Shows what each Claude Code session is doing in the notch, answers permission prompts from it, and lets it stop a session or send it a prompt.",
  "displayName" : "Tavik",
  "name" : "tavik",
  "version" : ")" + version + R"("
}
)";
}

// Builds the expected hooks.json by hand, one entry for each event. With withModules it also names
// ./register.ts, which the plugin writes just when the app has that script.
QByteArray hooksJSON(bool withModules)
{
    QByteArray out = R"({
  "description" : "Passes every event to Tavik, and holds permission prompts for the notch.",
  "hooks" : {
)";
    // In byte order, as the file's keys are sorted: Stop comes before StopFailure, and
    // TaskCompleted before TaskCreated. A new event has to go in at its sorted place.
    const char* const sorted[] = {"Elicitation", "Notification", "PermissionRequest", "PostCompact", "PostToolBatch",
        "PostToolUse", "PreCompact", "PreToolUse", "SessionEnd", "SessionStart", "Stop", "StopFailure", "SubagentStart",
        "SubagentStop", "TaskCompleted", "TaskCreated", "UserPromptSubmit"};
    bool first = true;
    for (const char* event : sorted) {
        if (!first)
            out += ",\n";
        first = false;
        // PermissionRequest is the one hook that Claude Code waits for, since its answer comes
        // from the notch; it has a long timeout in place of async. The others run in the
        // background and don't hold up the session.
        const bool held = QByteArray(event) == "PermissionRequest";
        out += QByteArray("    \"") + event + R"(" : [
      {
        "hooks" : [
          {
)";
        // The quotes around the script's path are escaped for JSON, so the shell sees a quoted
        // path and a plugin folder with a space in its name stays one argument. The keys are
        // sorted here too: async, command, type.
        out += held ? R"(            "command" : "/bin/sh \"${CLAUDE_PLUGIN_ROOT}/hooks/notch-hook.sh\"",
            "timeout" : 86400,
            "type" : "command"
)"
                    : R"(            "async" : true,
            "command" : "/bin/sh \"${CLAUDE_PLUGIN_ROOT}/hooks/notch-hook.sh\"",
            "type" : "command"
)";
        out += R"(          }
        ]
      }
    ])";
    }
    out += "\n  }";
    if (withModules)
        out += ",\n  \"modules\" : [\n    \"./register.ts\"\n  ]";
    out += "\n}\n";
    return out;
}

// The :- in the script takes NOTCH_HOOK_TOOL when it is set and not empty, else the link.
// quotedLink lands between double quotes, so it must come already escaped, with a $HOME that is
// meant to expand when the script runs. Since exec replaces the shell, the tool reads the event
// from the same standard input and its exit status becomes the hook's.
QByteArray hookScript(const QByteArray& quotedLink)
{
    return "#!/bin/sh\n"
           "# Tavik's hook for Claude Code: passes the event on stdin to Tavik. Written by\n"
           "# Tavik; changes are overwritten. Exits quietly when Tavik is gone, so Claude Code\n"
           "# never shows a hook error.\n"
           "tool=\"${NOTCH_HOOK_TOOL:-"
        + quotedLink + "}\"\n"
                       "[ -x \"$tool\" ] || exit 0\n"
                       "exec \"$tool\" claude-hook\n";
}

// A `claude` whose answers depend on its arguments, and on how often they were given: the
// answer for the n-th call with the same arguments is taken first from "<key>.<n>", else "<key>".
class ScriptedClaude {
public:
    ScriptedClaude()
    {
        const QByteArray c = fake.control().toUtf8();
        // For the second "plugin list --json" the key is plugin_list_--json; its count file goes
        // from 1 to 2, and the script answers from plugin_list_--json.2 if that has an .out or
        // .status file, else from the key without a number. A command with no answer set prints
        // nothing and exits with 0, so tests needn't prepare steps such as install or enable.
        test::writeExecutable(fake.defaultPath(),
            "#!/bin/sh\n"
            "c='" + c + "'\n"
            "printf '%s\\n' \"$*\" >> \"$c/calls\"\n"
            "key=$(printf '%s' \"$*\" | tr -c 'A-Za-z0-9-' '_')\n"
            "n=$(( $(cat \"$c/$key.n\" 2>/dev/null || echo 0) + 1 ))\n"
            "echo $n > \"$c/$key.n\"\n"
            "f=\"$c/$key.$n\"; [ -e \"$f.out\" ] || [ -e \"$f.status\" ] || f=\"$c/$key\"\n"
            "[ -f \"$f.out\" ] && cat \"$f.out\"\n"
            "[ -f \"$f.err\" ] && cat \"$f.err\" >&2\n"
            "exit \"$(cat \"$f.status\" 2>/dev/null || echo 0)\"\n");
        answer(QStringLiteral("--version"), "2.1.352 (Claude Code)\n");
    }

    // Must turn arguments into the same name as the tr call in the script, or the answer isn't
    // found. The cast is needed because std::isalnum is undefined for negative values, which a
    // char beyond ASCII can have.
    static QByteArray keyOf(const QString& arguments)
    {
        QByteArray key = arguments.toUtf8();
        for (char& ch : key)
            if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-')
                ch = '_';
        return key;
    }

    // The default nth of 0 sets the answer for calls without one of their own. Output and status
    // files are written together, so even an empty answer is found. Counting starts afresh only
    // when the control folder is emptied.
    void answer(const QString& arguments, const QByteArray& out, int status = 0, const QByteArray& err = {}, int nth = 0)
    {
        const QString base = fake.control() + QLatin1Char('/') + QString::fromUtf8(keyOf(arguments))
            + (nth ? QStringLiteral(".") + QString::number(nth) : QString());
        writeFile(base + QStringLiteral(".out"), out);
        writeFile(base + QStringLiteral(".status"), QByteArray::number(status));
        if (!err.isEmpty())
            writeFile(base + QStringLiteral(".err"), err);
    }

    test::FakeClaude fake;
};

class ClaudePluginTest : public ::testing::Test {
protected:
    ClaudePluginTest()
    {
        ClaudeCLI::Host host{claude.fake.home(), claude.fake.environment()};
        // A CLAUDE_CONFIG_DIR from the machine running the tests would be used ahead of the
        // .claude folder in the fake home.
        host.environment.remove(QStringLiteral("CLAUDE_CONFIG_DIR"));
        plugin.cli = std::make_shared<ClaudeCLI>(host);
        plugin.supportFolder = home() + QStringLiteral("/.local/share/Tavik");
        plugin.bundle = {QStringLiteral("0.1.0"), {}, tool()};
        test::writeExecutable(*plugin.bundle.notchTool, "#!/bin/sh\nexit 0\n");
    }

    QString home() const { return claude.fake.home(); }
    QString tool() const { return claude.fake.file(QStringLiteral("app/bin/notch")); }
    QString folder() const { return plugin.pluginFolder(); }
    QStringList calls() const { return claude.fake.calls(); }

    ScriptedClaude claude;
    ClaudePlugin plugin;
    LogCapture log;
};

const QString kCategory = QStringLiteral("claude-code");

} // namespace

// MARK: the files

TEST_F(ClaudePluginTest, TheFilesAreWrittenByteForByte)
{
    const QList<ClaudePlugin::PluginFile> files = plugin.pluginFiles();
    // Order counts: files are compared by position, and other tests reach plugin.json as [1],
    // hooks.json as [2] and the registration script as [4].
    const QList<ClaudePlugin::PluginFile> expected{
        {QStringLiteral(".claude-plugin/marketplace.json"), kMarketplaceJSON, false},
        {QStringLiteral("tavik/.claude-plugin/plugin.json"), pluginJSON("0.1.0"), false},
        {QStringLiteral("tavik/hooks/hooks.json"), hooksJSON(false), false},
        {QStringLiteral("tavik/hooks/notch-hook.sh"), hookScript("$HOME/.local/share/Tavik/bin/notch"), true},
    };
    ASSERT_EQ(files.size(), expected.size());
    for (int i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].path, expected[i].path);
        EXPECT_EQ(files[i].contents.toStdString(), expected[i].contents.toStdString()) << files[i].path.toStdString();
        EXPECT_EQ(files[i].executable, expected[i].executable) << files[i].path.toStdString();
    }
    EXPECT_EQ(plugin.pluginFiles(), files) << "the same bytes every time";

    ASSERT_EQ(plugin.writeFiles(files), std::nullopt);
    for (const auto& file : expected)
        EXPECT_EQ(readFile(folder() + QLatin1Char('/') + file.path), file.contents) << file.path.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder() + QStringLiteral("/tavik/hooks/notch-hook.sh")).constData(), &st), 0);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so this holds for
    // exactly 0755.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    for (const auto& file : plugin.pluginFiles())
        EXPECT_FALSE(plugin.needsWriting(file)) << file.path.toStdString();

    // One changed byte makes that file, and only it, out of date; so does a missing one.
    QByteArray changed = files[1].contents;
    // The third byte from the end is the newline before the closing brace. Replacing it keeps the
    // length, so comparing sizes wouldn't be enough to notice.
    changed[changed.size() - 3] = '1';
    writeFile(folder() + QStringLiteral("/tavik/.claude-plugin/plugin.json"), changed);
    QFile::remove(folder() + QStringLiteral("/tavik/hooks/hooks.json"));
    QList<bool> stale;
    for (const auto& file : plugin.pluginFiles())
        stale.append(plugin.needsWriting(file));
    EXPECT_EQ(stale, (QList<bool>{false, true, true, false}));
}

TEST_F(ClaudePluginTest, TheRegistrationScriptIsCopiedOnlyWhenTheAppHasIt)
{
    const QByteArray module = "export function register(on, options) {}\n";
    plugin.bundle.registrationResource = claude.fake.file(QStringLiteral("app/share/tavik/register.ts"));
    writeFile(plugin.bundle.registrationResource, module);
    QList<ClaudePlugin::PluginFile> files = plugin.pluginFiles();
    // The resource adds a fifth file at the end and a modules entry in hooks.json. The two go
    // together: an entry without the file would point Claude Code at nothing.
    ASSERT_EQ(files.size(), 5);
    EXPECT_EQ(files[2].contents.toStdString(), hooksJSON(true).toStdString());
    EXPECT_EQ(files[4], (ClaudePlugin::PluginFile{QStringLiteral("tavik/hooks/register.ts"), module, false}));

    // A folder where the resource should be is no resource.
    QFile::remove(plugin.bundle.registrationResource);
    QDir().mkpath(plugin.bundle.registrationResource);
    files = plugin.pluginFiles();
    ASSERT_EQ(files.size(), 4);
    EXPECT_EQ(files[2].contents, hooksJSON(false));

    // An empty version falls back to 1.0.0, so the manifest still carries one.
    plugin.bundle.version.clear();
    EXPECT_EQ(plugin.pluginFiles()[1].contents, pluginJSON("1.0.0"));
}

TEST(ClaudePluginFiles, PathsAreQuotedForTheScriptAndKeptApartFromTheHomeFolder)
{
    // A path below the home folder starts with a literal $HOME, left for the shell to expand.
    // /home/annex only shares its first letters with /home/ann, so it stays whole, as does the
    // home folder itself. Dollar sign, double quote, backtick and backslash are escaped because
    // they keep their meaning inside double quotes; a space needs nothing there.
    struct Case {
        QString path, home, quoted;
    } cases[] = {
        {"/home/ann/.local/share/Tavik/bin/notch", "/home/ann", "$HOME/.local/share/Tavik/bin/notch"},
        {"/srv/Tavik Data/bin/notch", "/home/ann", "/srv/Tavik Data/bin/notch"},
        {"/home/annex/bin/notch", "/home/ann", "/home/annex/bin/notch"},
        {"/home/ann", "/home/ann", "/home/ann"},
        {"/home/ann/a$b\"c`d\\e/notch", "/home/ann", "$HOME/a\\$b\\\"c\\`d\\\\e/notch"},
        {"/opt/$x/notch", "/home/ann", "/opt/\\$x/notch"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClaudePlugin::shellQuotedPath(c.path, c.home), c.quoted) << c.path.toStdString();
}

TEST_F(ClaudePluginTest, TheScriptRunsTheToolItNamesAndExitsQuietlyWithoutIt)
{
    ASSERT_EQ(plugin.writeFiles(plugin.pluginFiles()), std::nullopt);
    const QString script = folder() + QStringLiteral("/tavik/hooks/notch-hook.sh");
    const QString seen = claude.fake.file(QStringLiteral("seen"));
    // Records its arguments, each followed by a space, and then its standard input. The space in
    // its own name tests the script's quoting, and the exit status 3 shows that the tool ran and
    // its status came through.
    test::writeExecutable(claude.fake.file(QStringLiteral("other tool")),
        "#!/bin/sh\nprintf '%s ' \"$@\" > '" + seen.toUtf8() + "'\ncat >> '" + seen.toUtf8() + "'\nexit 3\n");
    auto run = [&](const QString& hookTool) {
        QProcess sh;
        QProcessEnvironment env = claude.fake.environment();
        env.remove(QStringLiteral("NOTCH_HOOK_TOOL"));
        // A null string leaves the variable unset; an empty one sets it to nothing. The script
        // must treat both alike.
        if (!hookTool.isNull())
            env.insert(QStringLiteral("NOTCH_HOOK_TOOL"), hookTool);
        sh.setProcessEnvironment(env);
        sh.start(QStringLiteral("/bin/sh"), {script});
        sh.write("{\"hook_event_name\":\"Stop\"}");
        // The tool's cat reads to the end of input, so without this it would wait for more.
        sh.closeWriteChannel();
        sh.waitForFinished();
        return std::pair{sh.exitCode(), sh.readAll()};
    };
    // No link yet: nothing runs and nothing is said.
    EXPECT_EQ(run(QString()), (std::pair{0, QByteArray()}));
    EXPECT_EQ(run(QStringLiteral("")), (std::pair{0, QByteArray()}));
    EXPECT_EQ(run(claude.fake.file(QStringLiteral("other tool"))).first, 3);
    EXPECT_EQ(readFile(seen), "claude-hook {\"hook_event_name\":\"Stop\"}");

    // Through the link in the support folder, found from $HOME.
    ASSERT_TRUE(plugin.linkTool(claude.fake.file(QStringLiteral("other tool"))));
    // The first run left the same text here, so it must go for the next check to mean anything.
    QFile::remove(seen);
    EXPECT_EQ(run(QString()).first, 3);
    EXPECT_EQ(readFile(seen), "claude-hook {\"hook_event_name\":\"Stop\"}");
}

TEST_F(ClaudePluginTest, AWriteThatFailsSaysWhereAndStopsThere)
{
    // Root ignores permissions, so a plain file stands where a folder must go.
    QDir().mkpath(folder());
    // The marketplace file comes first and lies outside this path, so it is written; plugin.json
    // needs tavik as a folder and fails.
    writeFile(folder() + QStringLiteral("/tavik"), "in the way");
    const auto failure = plugin.writeFiles(plugin.pluginFiles());
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->message.startsWith(QStringLiteral("Can't write the plugin to ") + folder() + QStringLiteral(": ")))
        << failure->message.toStdString();
    EXPECT_GT(failure->message.size(), (QStringLiteral("Can't write the plugin to ") + folder() + QStringLiteral(": ")).size());
    EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/.claude-plugin/marketplace.json"))) << "earlier files stay";
    EXPECT_EQ(readFile(folder() + QStringLiteral("/tavik")), "in the way");

    // A file in the way of the support folder itself fails the first entry.
    writeFile(plugin.supportFolder + QStringLiteral("-file"), "x");
    plugin.supportFolder += QStringLiteral("-file");
    const auto first = plugin.writeFiles(plugin.pluginFiles());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->message.startsWith(QStringLiteral("Can't write the plugin to ") + folder() + QStringLiteral(": ")));
}

// MARK: versions and settings

TEST(ClaudePluginVersion, RecentEnoughFromTwoPointOnePoint287)
{
    const struct {
        QList<qint64> version;
        bool recent;
    } cases[] = {
        {{2, 1, 287}, true}, {{2, 1, 286}, false}, {{2, 1, 287, 0, 1}, true}, {{3, 0}, true}, {{2, 1}, false},
        {{2, 2}, true}, {{1, 99, 999}, false}, {{2, 1, 286, 999}, false}, {{-2, 9, 9}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClaudePlugin::isRecentEnough(c.version), c.recent) << c.version.size() << " numbers from " << c.version.value(0) << "." << c.version.value(1);
}

TEST_F(ClaudePluginTest, TheVersionCheckReadsTheOutputWhateverTheStatus)
{
    using O = ClaudePlugin::VersionCheck::Outcome;
    // The version may follow other words, so 2.1 is read from "Claude Code 2.1", but a v stuck to
    // it makes v2.1.286 unreadable, and that passes. Status 7 changes nothing for 2.1.300. The
    // check carries the version text for TooOld, where the message needs it, and leaves it empty
    // for Acceptable.
    const struct {
        QByteArray out;
        int status;
        ClaudePlugin::VersionCheck check;
    } cases[] = {
        {"2.1.287 (Claude Code) extra words\n", 0, {O::Acceptable, {}}},
        {"2.1.286 (Claude Code)\n", 0, {O::TooOld, QStringLiteral("2.1.286")}},
        {"Claude Code 2.1\n", 0, {O::TooOld, QStringLiteral("2.1")}},
        {"3.0\n", 0, {O::Acceptable, {}}},
        {"2.1.300\n", 7, {O::Acceptable, {}}},
        {"v2.1.286\n", 0, {O::Acceptable, {}}}, // unreadable: logged, not held against the user
    };
    for (const auto& c : cases) {
        claude.answer(QStringLiteral("--version"), c.out, c.status);
        const auto check = plugin.checkVersion();
        ASSERT_TRUE(std::holds_alternative<ClaudePlugin::VersionCheck>(check)) << c.out.toStdString();
        EXPECT_EQ(std::get<ClaudePlugin::VersionCheck>(check), c.check) << c.out.toStdString();
    }
    EXPECT_TRUE(log.contains(QStringLiteral("Can't read the version in \u201cv2.1.286\n\u201d"), kCategory)) << log.messages().join('|').toStdString();
    // The last row's unreadable answer is still set, so this shows that it doesn't stop a
    // connection.
    EXPECT_EQ(plugin.requireRecentClaude(), std::nullopt);

    claude.answer(QStringLiteral("--version"), "2.1.286\n");
    EXPECT_EQ(plugin.requireRecentClaude(), (ClaudePlugin::Failure{QStringLiteral("Claude Code 2.1.286 is too old; Tavik needs 2.1.287 or newer.")}));
    QFile::remove(claude.fake.defaultPath());
    auto missing = std::make_shared<ClaudeCLI>(plugin.cli->host());
    plugin.cli = missing;
    EXPECT_EQ(std::get<ClaudePlugin::VersionCheck>(plugin.checkVersion()).outcome, O::NoClaude);
    EXPECT_EQ(plugin.requireRecentClaude(), (ClaudePlugin::Failure{QStringLiteral("Claude Code isn't installed: there's no claude command.")}));
}

TEST_F(ClaudePluginTest, HooksAreDisabledOnlyByTheBooleanTrueInTheConfigurationFolder)
{
    const QString defaultFolder = home() + QStringLiteral("/.claude");
    // Only a JSON object with the boolean true turns hooks off here. The string "true", the number
    // 1, an array and a file cut off in the middle leave them on, so a damaged settings file
    // doesn't report hooks as disabled.
    const struct {
        QByteArray settings;
        bool disabled;
    } cases[] = {
        {R"({"disableAllHooks": true})", true},
        {R"({"disableAllHooks": false})", false},
        {R"({"disableAllHooks": "true"})", false},
        {R"({"disableAllHooks": 1})", false},
        {R"({"other": true})", false},
        {R"([true])", false},
        {R"({"disableAllHooks": tru)", false},
    };
    EXPECT_FALSE(plugin.hooksDisabled()) << "no settings file";
    for (const auto& c : cases) {
        writeFile(defaultFolder + QStringLiteral("/settings.json"), c.settings);
        EXPECT_EQ(plugin.hooksDisabled(), c.disabled) << c.settings.toStdString();
    }

    // The plugin's own environment comes before the app's, which comes before ~/.claude.
    writeFile(defaultFolder + QStringLiteral("/settings.json"), R"({"disableAllHooks": true})");
    const QString appFolder = claude.fake.file(QStringLiteral("app-config"));
    // The folders disagree on purpose: .claude says true and this one says nothing. The false
    // below therefore shows that the app's folder is read in place of .claude, with no merging.
    writeFile(appFolder + QStringLiteral("/settings.json"), "{}");
    ClaudeCLI::Host host = plugin.cli->host();
    host.environment.insert(QStringLiteral("CLAUDE_CONFIG_DIR"), appFolder);
    plugin.cli = std::make_shared<ClaudeCLI>(host);
    EXPECT_FALSE(plugin.hooksDisabled());
    const QString ownFolder = claude.fake.file(QStringLiteral("own-config"));
    writeFile(ownFolder + QStringLiteral("/settings.json"), R"({"disableAllHooks": true})");
    // The app's variable is still set and its settings are empty, so a true here means that the
    // plugin's own variable wins.
    plugin.environment[QStringLiteral("CLAUDE_CONFIG_DIR")] = ownFolder;
    EXPECT_TRUE(plugin.hooksDisabled());
}

// MARK: the connection

TEST_F(ClaudePluginTest, ConnectingAfreshWritesLinksAddsInstallsAndEnables)
{
    claude.answer(QStringLiteral("plugin marketplace list --json"), "[]\n");
    // The first list makes the plugin install; the second, asked for after the install, shows it
    // disabled, so an enable must follow.
    claude.answer(QStringLiteral("plugin list --json"), "[]\n", 0, {}, 1);
    claude.answer(QStringLiteral("plugin list --json"), R"([{"id":"tavik@tavik","enabled":false,"scope":"user"}])", 0, {}, 2);
    ASSERT_EQ(plugin.connectBlocking(false), std::nullopt);
    // The version comes first, before anything is changed. The marketplace has to be added before
    // the install, as tavik@tavik names a plugin and the marketplace it comes from. The list is
    // read again because the install's own output isn't used to tell whether the plugin is
    // enabled.
    EXPECT_EQ(calls(), (QStringList{
                           QStringLiteral("--version"),
                           QStringLiteral("plugin marketplace list --json"),
                           QStringLiteral("plugin marketplace add ") + folder() + QStringLiteral(" --scope user"),
                           QStringLiteral("plugin list --json"),
                           QStringLiteral("plugin install tavik@tavik --scope user"),
                           QStringLiteral("plugin list --json"),
                           QStringLiteral("plugin enable tavik@tavik --scope user"),
                       }));
    for (const auto& file : plugin.pluginFiles())
        EXPECT_FALSE(plugin.needsWriting(file)) << file.path.toStdString();
    EXPECT_EQ(QFileInfo(plugin.toolLinkPath()).symLinkTarget(), tool());
    EXPECT_TRUE(log.contains(QStringLiteral("Connected Claude Code"), kCategory));
}

TEST_F(ClaudePluginTest, ConnectionSequencesFollowWhatClaudeCodeReports)
{
    const QString plugins = QStringLiteral("plugin list --json");
    const QString markets = QStringLiteral("plugin marketplace list --json");
    const QString add = QStringLiteral("plugin marketplace add ") + folder() + QStringLiteral(" --scope user");
    // The same folder in another spelling, with /./ and a final slash. Paths must be compared in
    // cleaned form, or connecting would remove and add the marketplace again where an update is
    // enough.
    const QString same = QString::fromUtf8(R"([{"name":"tavik","source":"directory","path":")") + plugin.supportFolder
        + QStringLiteral("/./ClaudeCodePlugin/\"}]");
    // list1 answers the first plugin list and list2 the one after an install; a null list2 becomes
    // []. A marketplace at the plugin's folder is updated; at another path or with none, it is
    // removed and added. A user-scope entry wins over a project one, and an entry without a scope
    // counts as user. An installed plugin is reinstalled just when repair is asked for and its
    // errors aren't empty.
    const struct Case {
        const char* name;
        QString marketplaces;
        QString list1, list2;
        bool repair;
        QStringList calls; // after "--version" and the marketplace list
        QString logged;
    } cases[] = {
        {"installed and enabled", same, R"([{"id":"tavik@tavik","enabled":true,"scope":"user"}])", {}, false,
            {"plugin marketplace update tavik", plugins}},
        {"installed in the project scope, disabled", same,
            R"([{"id":"other@x","enabled":false,"scope":"user"},{"id":"tavik@tavik","enabled":false,"scope":"project"}])", {}, false,
            {"plugin marketplace update tavik", plugins, "plugin enable tavik@tavik --scope project"}},
        {"the user scope comes first", same,
            R"([{"id":"tavik@tavik","enabled":true,"scope":"project"},{"id":"tavik@tavik","enabled":false,"scope":"user"}])", {}, false,
            {"plugin marketplace update tavik", plugins, "plugin enable tavik@tavik --scope user"}},
        {"no scope listed", same, R"([{"id":"tavik@tavik","enabled":false}])", {}, false,
            {"plugin marketplace update tavik", plugins, "plugin enable tavik@tavik --scope user"}},
        {"marketplace at another folder", R"([{"name":"tavik","path":"/elsewhere/ClaudeCodePlugin"}])",
            R"([{"id":"tavik@tavik","enabled":true,"scope":"user"}])", {}, false,
            {"plugin marketplace remove tavik", add, plugins}},
        {"marketplace without a path", R"([{"name":"tavik","source":"github"}])", R"([{"id":"tavik@tavik","enabled":true}])", {}, false,
            {"plugin marketplace remove tavik", add, plugins}},
        {"broken, no repair: left as it is", same, R"([{"id":"tavik@tavik","enabled":true,"scope":"user","errors":["a b","c"]}])", {}, false,
            {"plugin marketplace update tavik", plugins}},
        {"broken, repaired", same, R"([{"id":"tavik@tavik","enabled":true,"scope":"user","errors":["a b","c"]}])",
            R"([{"id":"tavik@tavik","enabled":false,"scope":"user"}])", true,
            {"plugin marketplace update tavik", plugins, "plugin uninstall tavik@tavik --scope user", "plugin install tavik@tavik --scope user",
                plugins, "plugin enable tavik@tavik --scope user"},
            "Reinstalling the plugin: a b c"},
        {"installed but not listed after", same, "[]", "[]", false,
            {"plugin marketplace update tavik", plugins, "plugin install tavik@tavik --scope user", plugins}},
        {"repair of a sound plugin changes nothing", same, R"([{"id":"tavik@tavik","enabled":true,"scope":"user","errors":[]}])", {},
            true, {"plugin marketplace update tavik", plugins}},
    };
    for (const Case& c : cases) {
        // Clears answers, logged calls and counters. A counter left at 2 would make the next row's
        // first list call number 3, past the answers set for 1 and 2.
        QDir(claude.fake.control()).removeRecursively();
        QDir().mkpath(claude.fake.control());
        claude.answer(QStringLiteral("--version"), "2.1.352\n");
        claude.answer(markets, c.marketplaces.toUtf8());
        claude.answer(plugins, c.list1.toUtf8(), 0, {}, 1);
        claude.answer(plugins, (c.list2.isNull() ? QStringLiteral("[]") : c.list2).toUtf8(), 0, {}, 2);
        log.clear();
        ASSERT_EQ(plugin.connectBlocking(c.repair), std::nullopt) << c.name;
        EXPECT_EQ(calls(), QStringList({QStringLiteral("--version"), markets}) + c.calls) << c.name;
        EXPECT_TRUE(log.contains(QStringLiteral("Connected Claude Code"), kCategory)) << c.name;
        if (!c.logged.isEmpty())
            EXPECT_TRUE(log.contains(c.logged, kCategory)) << c.name;
        else
            EXPECT_FALSE(log.messages(kCategory).join('\n').contains(QStringLiteral("Reinstalling"))) << c.name;
    }
}

TEST_F(ClaudePluginTest, ConnectStopsAtTheFirstFailureAndKeepsWhatWasDone)
{
    const QString markets = QStringLiteral("plugin marketplace list --json");
    // The failure's message is the trimmed standard error, else the trimmed standard output, else
    // the command with "failed." after it. callCount tells how far the connect got: 1 is the
    // version check alone, 2 includes the marketplace list. In the last row the command succeeds,
    // but its source is an object where other rows have text.
    const struct Case {
        const char* name;
        QByteArray version;
        QByteArray marketOut, marketErr;
        int marketStatus;
        ClaudePlugin::Failure failure;
        int callCount;
        QString logged = {};
    } cases[] = {
        {"too old", "2.1.200 (Claude Code)", "[]", {}, 0, {"Claude Code 2.1.200 is too old; Tavik needs 2.1.287 or newer."}, 1},
        {"standard error", "2.1.300", "", "  no config here\n", 1, {"no config here"}, 2,
            "claude plugin marketplace list --json failed (1): no config here"},
        {"standard output", "2.1.300", "\n  went wrong \n", {}, 2, {"went wrong"}, 2},
        {"nothing said", "2.1.300", " \n", {}, 1, {"claude plugin marketplace list --json failed."}, 2,
            "claude plugin marketplace list --json failed (1): "},
        {"unreadable list", "2.1.300", "[{\"name\":\"tavik\",\"source\":{\"kind\":\"dir\"}}]", {}, 0,
            {"claude plugin marketplace list sent a list Tavik can't read."}, 2},
    };
    for (const Case& c : cases) {
        QDir(claude.fake.control()).removeRecursively();
        QDir().mkpath(claude.fake.control());
        // Files from the row before would hide whether this one wrote any.
        QDir(folder()).removeRecursively();
        claude.answer(QStringLiteral("--version"), c.version);
        claude.answer(markets, c.marketOut, c.marketStatus, c.marketErr);
        log.clear();
        EXPECT_EQ(plugin.connectBlocking(false), c.failure) << c.name;
        EXPECT_EQ(calls().size(), c.callCount) << c.name;
        // The files are written after the version check and before the first marketplace command,
        // so a claude that is too old leaves none behind, while a later failure leaves them in
        // place.
        EXPECT_EQ(QFile::exists(folder() + QStringLiteral("/tavik/hooks/hooks.json")), c.callCount > 1) << c.name;
        if (!c.logged.isEmpty())
            EXPECT_TRUE(log.contains(c.logged, kCategory)) << log.messages(kCategory).join('|').toStdString();
    }

    // The tool link's outcome does not matter.
    QDir(claude.fake.control()).removeRecursively();
    QDir().mkpath(claude.fake.control());
    claude.answer(QStringLiteral("--version"), "2.1.300");
    claude.answer(markets, "[]");
    claude.answer(QStringLiteral("plugin list --json"), R"([{"id":"tavik@tavik","enabled":true}])");
    plugin.bundle.notchTool.reset();
    EXPECT_EQ(plugin.connectBlocking(false), std::nullopt);
    EXPECT_TRUE(log.contains(QStringLiteral("No notch tool in the app; Claude Code's hooks can't reach it"), kCategory));
}

TEST_F(ClaudePluginTest, StatusIsDecidedInOrder)
{
    using K = ClaudePlugin::Status::Kind;
    const QString plugins = QStringLiteral("plugin list --json");
    // Earlier reasons hide later ones: version, failed or unreadable list, not installed, errors,
    // disabled, hooks off, enabled. The fifth row has errors, is disabled and has hooks off, and
    // reports broken. The fourth shows that a list is still found below a line of other output.
    const struct Case {
        QByteArray version, list;
        int listStatus;
        bool hooksOff;
        ClaudePlugin::Status status;
    } cases[] = {
        {"2.0.1", "[]", 0, false, ClaudePlugin::Status::tooOld(QStringLiteral("2.0.1"))},
        {"2.1.300", "oops", 0, false, ClaudePlugin::Status::unknown(QStringLiteral("claude plugin list sent a list Tavik can't read."))},
        {"2.1.300", "boom", 1, false, ClaudePlugin::Status::unknown(QStringLiteral("boom"))},
        {"2.1.300", "warning: something\n[]\n", 0, false, ClaudePlugin::Status::of(K::NotInstalled)},
        {"2.1.300", R"([{"id":"tavik@tavik","enabled":false,"errors":["x","y z"]}])", 0, true, ClaudePlugin::Status::broken(QStringLiteral("x y z"))},
        {"2.1.300", R"([{"id":"tavik@tavik","enabled":false}])", 0, true, ClaudePlugin::Status::of(K::Disabled)},
        {"2.1.300", R"([{"id":"tavik@tavik","enabled":true}])", 0, true, ClaudePlugin::Status::of(K::HooksDisabled)},
        {"2.1.300", R"([{"id":"tavik@tavik","enabled":true}])", 0, false, ClaudePlugin::Status::of(K::Enabled)},
    };
    for (const Case& c : cases) {
        claude.answer(QStringLiteral("--version"), c.version);
        claude.answer(plugins, c.list, c.listStatus);
        // Written for each row, since the file stays in the home folder and one row's setting
        // would otherwise reach the next.
        writeFile(home() + QStringLiteral("/.claude/settings.json"), c.hooksOff ? R"({"disableAllHooks":true})" : "{}");
        EXPECT_EQ(plugin.statusBlocking(), c.status) << c.list.toStdString();
    }
    QFile::remove(claude.fake.defaultPath());
    plugin.cli = std::make_shared<ClaudeCLI>(plugin.cli->host());
    EXPECT_EQ(plugin.statusBlocking(), ClaudePlugin::Status::of(K::ClaudeMissing));
}

TEST_F(ClaudePluginTest, DisconnectRemovesWhatIsThereAndThePluginFolder)
{
    const QString plugins = QStringLiteral("plugin list --json");
    const QString markets = QStringLiteral("plugin marketplace list --json");
    ASSERT_EQ(plugin.writeFiles(plugin.pluginFiles()), std::nullopt);
    ASSERT_TRUE(plugin.linkTool(tool()));

    // A failing step keeps the folder.
    claude.answer(plugins, "", 1, "no list");
    // The plugin list is read first, so its failure ends the disconnect before the folder is
    // touched; the message is the command's own standard error.
    EXPECT_EQ(plugin.disconnectBlocking(), (ClaudePlugin::Failure{QStringLiteral("no list")}));
    EXPECT_TRUE(QFileInfo::exists(folder()));

    claude.answer(plugins, "[]");
    claude.answer(markets, "[]");
    // Just the log of calls goes; these answers have no number, so the counters that stay don't
    // matter.
    QFile::remove(claude.fake.control() + QStringLiteral("/calls"));
    ASSERT_EQ(plugin.disconnectBlocking(), std::nullopt);
    EXPECT_EQ(calls(), (QStringList{plugins, markets}));
    EXPECT_FALSE(QFileInfo::exists(folder()));
    EXPECT_TRUE(QFileInfo(plugin.toolLinkPath()).isSymLink()) << "the tool link stays";
    EXPECT_TRUE(log.contains(QStringLiteral("Disconnected Claude Code"), kCategory));

    // The plugin is listed in the project scope, yet the uninstall names the user scope. The
    // folder is already gone from the disconnect before, which is no failure either.
    claude.answer(plugins, R"([{"id":"tavik@tavik","enabled":true,"scope":"project"}])");
    claude.answer(markets, R"([{"name":"tavik"}])");
    QFile::remove(claude.fake.control() + QStringLiteral("/calls"));
    ASSERT_EQ(plugin.disconnectBlocking(), std::nullopt);
    EXPECT_EQ(calls(), (QStringList{plugins, "plugin uninstall tavik@tavik --scope user", markets, "plugin marketplace remove tavik"}));
}

TEST_F(ClaudePluginTest, TheToolLinkPointsAtTheToolAndIsReplacedWhenItDoesNot)
{
    const QString link = plugin.toolLinkPath();
    const std::string linkPath = QFile::encodeName(link).toStdString();
    EXPECT_FALSE(plugin.linkTool(std::nullopt));
    EXPECT_TRUE(log.contains(QStringLiteral("No notch tool in the app; Claude Code's hooks can't reach it"), kCategory));

    ASSERT_TRUE(plugin.linkTool(tool()));
    EXPECT_EQ(std::filesystem::read_symlink(linkPath).string(), tool().toStdString());
    EXPECT_TRUE(log.contains(QStringLiteral("Linked ") + link + QStringLiteral(" to ") + tool(), kCategory));

    log.clear();
    EXPECT_TRUE(plugin.linkTool(tool()));
    EXPECT_TRUE(log.messages(kCategory).isEmpty()) << "a right link is left alone";

    // A link elsewhere, a dangling one and a plain file are all replaced.
    for (int kind = 0; kind < 3; ++kind) {
        // create_symlink throws when something already stands at the path, so the link of the
        // round before goes first.
        QFile::remove(link);
        if (kind == 0)
            std::filesystem::create_symlink("/usr/bin/true", linkPath);
        else if (kind == 1)
            std::filesystem::create_symlink("/nowhere/notch", linkPath);
        else
            writeFile(link, "plain");
        EXPECT_TRUE(plugin.linkTool(tool())) << kind;
        EXPECT_EQ(std::filesystem::read_symlink(linkPath).string(), tool().toStdString()) << kind;
    }
    EXPECT_EQ(QDir(plugin.supportFolder + QStringLiteral("/bin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
        QStringList{QStringLiteral("notch")}) << "no temporary link left";

    // A file where the folder must be.
    plugin.supportFolder = claude.fake.file(QStringLiteral("blocked"));
    // bin is a plain file here, so the link has no folder to go in. The log must start with the
    // path that failed; the reason after it isn't pinned.
    writeFile(plugin.supportFolder + QStringLiteral("/bin"), "file");
    log.clear();
    EXPECT_FALSE(plugin.linkTool(tool()));
    EXPECT_TRUE(log.messages(kCategory).join('\n').startsWith(QStringLiteral("Can't link ") + plugin.toolLinkPath() + QStringLiteral(": ")))
        << log.messages(kCategory).join('|').toStdString();
}

TEST_F(ClaudePluginTest, TheRefreshRewritesOnlyStaleFilesOfAConnectedPlugin)
{
    // Without the manifest nothing is written, whatever else is there.
    writeFile(folder() + QStringLiteral("/tavik/hooks/hooks.json"), "old");
    // The stale hooks.json alone doesn't make the plugin count as connected, so the refresh
    // returns false and adds nothing.
    EXPECT_FALSE(plugin.refreshFilesIfInstalled());
    EXPECT_EQ(readFile(folder() + QStringLiteral("/tavik/hooks/hooks.json")), "old");
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("/.claude-plugin/marketplace.json")));

    ASSERT_EQ(plugin.writeFiles(plugin.pluginFiles()), std::nullopt);
    EXPECT_FALSE(plugin.refreshFilesIfInstalled()) << "nothing stale";

    // An app update changes the version; a stray file stays.
    writeFile(folder() + QStringLiteral("/tavik/hooks/register.ts"), "left behind");
    // The version stands in plugin.json alone, so this makes one file stale and the removed script
    // a second. register.ts isn't among the plugin's files while the bundle has no registration
    // script, so the refresh passes over it.
    plugin.bundle.version = QStringLiteral("0.2.0");
    QFile::remove(folder() + QStringLiteral("/tavik/hooks/notch-hook.sh"));
    EXPECT_TRUE(plugin.refreshFilesIfInstalled());
    EXPECT_TRUE(log.contains(QStringLiteral("Updated the plugin's files: tavik/.claude-plugin/plugin.json, tavik/hooks/notch-hook.sh"), kCategory));
    EXPECT_EQ(readFile(folder() + QStringLiteral("/tavik/.claude-plugin/plugin.json")), pluginJSON("0.2.0"));
    EXPECT_EQ(readFile(folder() + QStringLiteral("/tavik/hooks/register.ts")), "left behind");

    // A write that fails is logged, not reported.
    plugin.bundle.version = QStringLiteral("0.3.0");
    // plugin.json is stale and comes before the hooks folder in the order of writing, so it gets
    // the new version; hooks.json then finds a file in its way. The result is false though one
    // file was updated.
    QDir(folder() + QStringLiteral("/tavik/hooks")).removeRecursively();
    writeFile(folder() + QStringLiteral("/tavik/hooks"), "in the way");
    EXPECT_FALSE(plugin.refreshFilesIfInstalled());
    EXPECT_TRUE(log.messages(kCategory).join('\n').contains(
        QStringLiteral("Can't update the plugin's files: Can't write the plugin to ") + folder() + QStringLiteral(": ")));
    EXPECT_EQ(readFile(folder() + QStringLiteral("/tavik/.claude-plugin/plugin.json")), pluginJSON("0.3.0")) << "written before the failure";
}

TEST_F(ClaudePluginTest, TheAsynchronousFormsAnswerOnTheMainThread)
{
    claude.answer(QStringLiteral("plugin list --json"), R"([{"id":"tavik@tavik","enabled":true}])");
    QObject context;
    std::optional<ClaudePlugin::Status> status;
    Qt::HANDLE thread = nullptr;
    // The thread is noted inside the callback, where it can later be compared with the one that
    // runs the test.
    plugin.status(&context, [&](ClaudePlugin::Status s) {
        status = s;
        thread = QThread::currentThreadId();
    });
    EXPECT_FALSE(status) << "never inside the call";
    ASSERT_TRUE(test::waitUntil([&] { return status.has_value(); }));
    EXPECT_EQ(*status, ClaudePlugin::Status::of(ClaudePlugin::Status::Kind::Enabled));
    EXPECT_EQ(thread, QThread::currentThreadId());

    claude.answer(QStringLiteral("plugin marketplace list --json"), "[]");
    std::optional<ClaudePlugin::Done> connected;
    plugin.connect(false, &context, [&](ClaudePlugin::Done d) { connected = d; });
    ASSERT_TRUE(test::waitUntil([&] { return connected.has_value(); }));
    EXPECT_EQ(*connected, std::nullopt);

    // Nothing arrives for a context that is gone.
    bool called = false;
    {
        // Destroyed at the end of the block, while the disconnect may still be running. called
        // lives outside it, so a late answer would still be seen.
        QObject gone;
        plugin.disconnect(&gone, [&](ClaudePlugin::Done) { called = true; });
    }
    // Both lines are needed: the first waits for the work in the pool to end, the second delivers
    // what it posted. Without them called could be false merely because it was too early.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}
