/*
 * Connects Claude Code to the app by writing a local plugin marketplace to the support folder and
 * running `claude` commands to register and install it. Those commands go through runChecked(),
 * which turns launch errors and non-zero exits into a Failure; the version check reads its output
 * directly. Connecting goes in a fixed order: version check, files, tool link, marketplace,
 * plugin. The installed hook script runs the tool through a link, so the link can be pointed
 * elsewhere without changing the script. The blocking methods do the work, and the ones with a
 * callback run them on a copy in the background.
 */
#include "claude/link/ClaudePlugin.h"
#include "app/core/Background.h"

#include "app/core/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#ifndef TAVIK_VERSION
// An empty version is allowed: pluginManifest() then writes "1.0.0".
#define TAVIK_VERSION ""
#endif

namespace tavik {

namespace {

const Logger& logger()
{
    static const Logger log = makeLogger("claude-code");
    return log;
}

const QString kPluginDescription = QStringLiteral(
    "Shows what each Claude Code session is doing in the notch, answers permission prompts from it, and lets it stop a session or send it a prompt.");
// The inner quotes keep a plugin folder with spaces in its path one argument to the shell.
const QString kHookCommand = QStringLiteral("/bin/sh \"${CLAUDE_PLUGIN_ROOT}/hooks/notch-hook.sh\"");
// Shared by pluginFiles(), which writes this file, and refreshFilesIfInstalled(), which takes its
// presence as the sign of a connection.
const QString kManifestPath = QStringLiteral("tavik/.claude-plugin/plugin.json");

// Events that are only reported, so Claude Code needn't wait for their hooks. PermissionRequest
// isn't among them: its hook has to block until there is an answer, and hookConfiguration() adds
// it separately.
const char* const kAsyncEvents[] = {"SessionStart", "UserPromptSubmit", "PreToolUse", "PostToolUse", "PostToolBatch",
    "Notification", "Elicitation", "SubagentStart", "SubagentStop", "TaskCreated", "TaskCompleted", "Stop", "StopFailure",
    "PreCompact", "PostCompact", "SessionEnd"};

const QString kNotInstalled = QStringLiteral("Claude Code isn't installed: there's no claude command.");
const QString kTimedOut = QStringLiteral("claude didn't finish in time.");

// Nothing for an empty path, a file that can't be opened or a failed read. An empty file gives
// empty bytes, so callers can tell it from a missing one.
std::optional<QByteArray> readAll(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

ClaudePlugin::Failure launchFailure(const ClaudeCLI::Failure& failure)
{
    switch (failure.kind) {
    case ClaudeCLI::Failure::Kind::NotInstalled:
        return {kNotInstalled};
    case ClaudeCLI::Failure::Kind::TimedOut:
        return {kTimedOut};
    // Leaves the switch for the general message below, which adds the system's own description.
    case ClaudeCLI::Failure::Kind::CouldNotStart:
        break;
    }
    return {QStringLiteral("Can't run claude: ") + failure.description};
}

// Null when the result holds a value. The pointer leads into the result, so the result has to
// outlive it.
template <class T> const ClaudePlugin::Failure* failureIn(const ClaudePlugin::Result<T>& result)
{
    return std::get_if<ClaudePlugin::Failure>(&result);
}

// Makes two paths comparable as text: a relative one is resolved against the current directory,
// and "/a/b/../c/" becomes "/a/c". Symbolic links are not followed.
QString standardized(const QString& path) { return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path)); }


} // namespace

// Finds the resources relative to the running program. The registration path is set without a
// check, since pluginFiles() finds out by reading it; the tool is set only when it is an
// executable file, and linkTool() handles its absence.
ClaudePlugin::Bundle ClaudePlugin::Bundle::current()
{
    Bundle bundle;
    bundle.version = QStringLiteral(TAVIK_VERSION);
    const QString bin = QCoreApplication::applicationDirPath();
    bundle.registrationResource = QDir::cleanPath(bin + QStringLiteral("/../share/tavik/register.ts"));
    const QString tool = bin + QStringLiteral("/notch");
    if (ClaudeCLI::isExecutableFile(tool))
        bundle.notchTool = tool;
    return bundle;
}

QString ClaudePlugin::defaultSupportFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tavik");
}

// The plugin folder is deleted as a whole on disconnecting. The tool link lies beside it, not
// inside, and so stays.
QString ClaudePlugin::pluginFolder() const { return supportFolder + QStringLiteral("/ClaudeCodePlugin"); }
QString ClaudePlugin::toolLinkPath() const { return supportFolder + QStringLiteral("/bin/notch"); }
// With a `claude` runner the home folder is that of its host, so that the paths in the hook script
// and the settings lookup agree with where `claude` runs.
QString ClaudePlugin::homeFolder() const { return cli ? cli->host().homeFolder : QDir::homePath(); }

// MARK: the files

JSONValue ClaudePlugin::marketplaceManifest()
{
    // The source is relative to the marketplace folder and has to match the "tavik/" prefix of the
    // paths in pluginFiles(). The two names together form the "tavik@tavik" by which
    // installedPlugin() finds the plugin.
    return JSONValue::object({
        {QStringLiteral("name"), "tavik"},
        {QStringLiteral("owner"), JSONValue::object({{QStringLiteral("name"), "Tavik"}})},
        {QStringLiteral("description"), "Kept by Tavik, which writes it when you connect Claude Code."},
        {QStringLiteral("plugins"),
            JSONValue::array({JSONValue::object({
                {QStringLiteral("name"), "tavik"},
                {QStringLiteral("source"), "./tavik"},
                {QStringLiteral("description"), kPluginDescription},
            })})},
    });
}

JSONValue ClaudePlugin::pluginManifest() const
{
    return JSONValue::object({
        {QStringLiteral("name"), "tavik"},
        {QStringLiteral("displayName"), "Tavik"},
        {QStringLiteral("version"), bundle.version.isEmpty() ? QStringLiteral("1.0.0") : bundle.version},
        {QStringLiteral("description"), kPluginDescription},
        {QStringLiteral("author"), JSONValue::object({{QStringLiteral("name"), "Tavik"}})},
    });
}

// Builds hooks.json: one asynchronous command for each entry of kAsyncEvents, and a blocking one
// for PermissionRequest. All of them run the same script; the event on its input tells them apart.
JSONValue ClaudePlugin::hookConfiguration(bool withModules)
{
    // Wraps a single hook in the nesting the format wants: [{"hooks": [hook]}].
    auto group = [](JSONValue hook) { return JSONValue::array({JSONValue::object({{QStringLiteral("hooks"), JSONValue::array({std::move(hook)})}})}); };
    JSONValue::Object hooks;
    for (const char* event : kAsyncEvents)
        hooks[QString::fromLatin1(event)] = group(JSONValue::object({
            {QStringLiteral("type"), "command"},
            {QStringLiteral("command"), kHookCommand},
            {QStringLiteral("async"), true},
        }));
    // Held until the user answers in the notch, for at most a day.
    hooks[QStringLiteral("PermissionRequest")] = group(JSONValue::object({
        {QStringLiteral("type"), "command"},
        {QStringLiteral("command"), kHookCommand},
        {QStringLiteral("timeout"), 86400},
    }));
    JSONValue config = JSONValue::object({
        {QStringLiteral("description"), "Passes every event to Tavik, and holds permission prompts for the notch."},
        {QStringLiteral("hooks"), JSONValue(std::move(hooks))},
    });
    // Named only when register.ts is written too, so that the configuration doesn't point to a
    // file that isn't there.
    if (withModules)
        (*config.object())[QStringLiteral("modules")] = JSONValue::array({"./register.ts"});
    return config;
}

QByteArray ClaudePlugin::encodeJSON(const JSONValue& value)
{
    return value.encode(JSONEncoding::prettyFile()).value_or(QByteArray("\n"));
}

// Prepares a path for use inside double quotes, which the caller supplies. A path under the home
// folder starts with an unescaped $HOME, which the shell expands at run time; in the rest, the
// characters still special within double quotes get a backslash. With home "/home/me",
// "/home/me/a$b" becomes "$HOME/a\$b".
QString ClaudePlugin::shellQuotedPath(const QString& path, const QString& homeFolder)
{
    // The added slash keeps "/home/me2" from counting as lying under "/home/me".
    const QString home = homeFolder + QLatin1Char('/');
    QString prefix;
    QStringView rest(path);
    if (path.startsWith(home)) {
        prefix = QStringLiteral("$HOME");
        rest = rest.mid(homeFolder.size());
    }
    QString out = prefix;
    for (QChar c : rest) {
        if (c == u'"' || c == u'$' || c == u'`' || c == u'\\')
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString ClaudePlugin::hookScript() const
{
    // NOTCH_HOOK_TOOL, when set and not empty, takes the place of the link. The script stops with
    // status 0 if the tool isn't executable; otherwise exec replaces the shell, so the tool reads
    // the event straight from stdin and its exit status becomes the hook's.
    return QStringLiteral("#!/bin/sh\n"
                          "# Tavik's hook for Claude Code: passes the event on stdin to Tavik. Written by\n"
                          "# Tavik; changes are overwritten. Exits quietly when Tavik is gone, so Claude Code\n"
                          "# never shows a hook error.\n"
                          "tool=\"${NOTCH_HOOK_TOOL:-")
        + shellQuotedPath(toolLinkPath(), homeFolder())
        + QStringLiteral("}\"\n"
                         "[ -x \"$tool\" ] || exit 0\n"
                         "exec \"$tool\" claude-hook\n");
}

// The full set of files, with paths relative to pluginFolder() and contents made afresh on each
// call. If the registration resource can't be read, register.ts is left out and hooks.json doesn't
// mention it; the other files don't depend on it.
QList<ClaudePlugin::PluginFile> ClaudePlugin::pluginFiles() const
{
    const std::optional<QByteArray> registration = readAll(bundle.registrationResource);
    QList<PluginFile> files{
        {QStringLiteral(".claude-plugin/marketplace.json"), encodeJSON(marketplaceManifest()), false},
        {kManifestPath, encodeJSON(pluginManifest()), false},
        {QStringLiteral("tavik/hooks/hooks.json"), encodeJSON(hookConfiguration(registration.has_value())), false},
        {QStringLiteral("tavik/hooks/notch-hook.sh"), hookScript().toUtf8(), true},
    };
    if (registration)
        files.append({QStringLiteral("tavik/hooks/register.ts"), *registration, false});
    return files;
}

// Writes the files in order and stops at the first failure; those already written stay. QSaveFile
// writes to a temporary file and renames it on commit, so a hook that runs meanwhile finds the old
// contents or the new, not a part.
ClaudePlugin::Done ClaudePlugin::writeFiles(const QList<PluginFile>& files) const
{
    const QString folder = pluginFolder();
    auto fail = [&](const QString& reason) { return Failure{QStringLiteral("Can't write the plugin to ") + folder + QStringLiteral(": ") + reason}; };
    for (const PluginFile& file : files) {
        const QString target = folder + QLatin1Char('/') + file.path;
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(QFileInfo(target).path()).toStdString()), error);
        if (error)
            return fail(QString::fromStdString(error.message()));
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly))
            return fail(out.errorString());
        if (out.write(file.contents) != file.contents.size()) {
            // Read before cancelWriting(), which sets an error of its own.
            const QString reason = out.errorString();
            out.cancelWriting();
            return fail(reason);
        }
        if (!out.commit())
            return fail(out.errorString());
        // Done after the commit, since only then is the new file at its final path.
        if (file.executable && ::chmod(QFile::encodeName(target).constData(), 0755) != 0)
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    return std::nullopt;
}

// Compares the contents byte by byte; a missing or unreadable file counts as needing a write.
bool ClaudePlugin::needsWriting(const PluginFile& file) const
{
    const std::optional<QByteArray> onDisk = readAll(pluginFolder() + QLatin1Char('/') + file.path);
    return !onDisk || *onDisk != file.contents;
}

// MARK: the connection

ClaudePlugin::Result<ClaudeCLI::Output> ClaudePlugin::runChecked(const QStringList& arguments) const
{
    // Blocks until the command ends or kCommandTimeout runs out. A Failure therefore means that
    // `claude` couldn't be run, didn't finish, or ended with a non-zero status; its message is
    // meant for the user.
    const ClaudeCLI::Result result = cli->runBlocking(arguments, environment, kCommandTimeout);
    if (const auto* failure = std::get_if<ClaudeCLI::Failure>(&result))
        return launchFailure(*failure);
    const auto& output = std::get<ClaudeCLI::Output>(result);
    if (output.status == 0)
        return output;
    const QString joined = arguments.join(QLatin1Char(' '));
    const QString detail = ClaudeCommand::failureMessage(output);
    logger().error("claude %{public}s failed (%d): %{public}s", joined, output.status, detail);
    if (!detail.isEmpty())
        return Failure{detail};
    // Reached when the command failed without printing anything, so that the user still learns
    // which one it was.
    return Failure{QStringLiteral("claude ") + joined + QStringLiteral(" failed.")};
}

// A missing `claude` is an outcome here, not a Failure, so that statusBlocking() can report it as
// a state of its own. Other launch problems are Failures.
ClaudePlugin::Result<ClaudePlugin::VersionCheck> ClaudePlugin::checkVersion() const
{
    const ClaudeCLI::Result result = cli->runBlocking(ClaudeCommand::version().arguments, environment, kVersionTimeout);
    if (const auto* failure = std::get_if<ClaudeCLI::Failure>(&result)) {
        if (failure->kind == ClaudeCLI::Failure::Kind::NotInstalled)
            return VersionCheck{VersionCheck::Outcome::NoClaude, {}};
        return launchFailure(*failure);
    }
    // The exit status is not consulted: the output decides.
    const QString text = QString::fromUtf8(std::get<ClaudeCLI::Output>(result).standardOutput);
    const std::optional<QList<qint64>> version = parseVersion(text);
    // A version that can't be read is let through, so a change in the output's wording doesn't
    // block the connection.
    if (!version) {
        logger().error("Can't read the version in \u201c%{public}s\u201d", text);
        return VersionCheck{VersionCheck::Outcome::Acceptable, {}};
    }
    if (isRecentEnough(*version))
        return VersionCheck{VersionCheck::Outcome::Acceptable, {}};
    QStringList numbers;
    for (qint64 n : *version)
        numbers.append(QString::number(n));
    return VersionCheck{VersionCheck::Outcome::TooOld, numbers.join(QLatin1Char('.'))};
}

std::optional<QList<qint64>> ClaudePlugin::parseVersion(const QString& text) { return ClaudeCommand::versionNumbers(text); }

// Compares the first three numbers from the left, and the first difference decides. Against a
// minimum of 2.1.287, "2.2" is padded to 2.2.0 and passes at the second number, while 2.1.99 fails
// at the third. Equal versions pass.
bool ClaudePlugin::isRecentEnough(const QList<qint64>& version)
{
    QList<qint64> padded = version;
    // Three zeros make the indexes below valid even for an empty list; numbers after the third are
    // ignored.
    padded << 0 << 0 << 0;
    for (int i = 0; i < 3; ++i)
        if (padded[i] != kMinimumVersion[i])
            return padded[i] > kMinimumVersion[i];
    return true;
}

// Turns each outcome that rules out connecting into a message for the user.
ClaudePlugin::Done ClaudePlugin::requireRecentClaude() const
{
    const Result<VersionCheck> check = checkVersion();
    if (const Failure* failure = failureIn(check))
        return *failure;
    const VersionCheck& v = std::get<VersionCheck>(check);
    switch (v.outcome) {
    case VersionCheck::Outcome::NoClaude:
        return Failure{kNotInstalled};
    case VersionCheck::Outcome::TooOld:
        // The minimum is spelled out in this text, so change it together with kMinimumVersion.
        return Failure{QStringLiteral("Claude Code ") + v.version + QStringLiteral(" is too old; Tavik needs 2.1.287 or newer.")};
    case VersionCheck::Outcome::Acceptable:
        break;
    }
    return std::nullopt;
}

std::optional<QList<ClaudePlugin::InstalledPlugin>> ClaudePlugin::decodePluginList(QByteArrayView bytes)
{
    return ClaudeCommand::installedPlugins(bytes);
}

std::optional<QList<ClaudePlugin::Marketplace>> ClaudePlugin::decodeMarketplaceList(QByteArrayView bytes)
{
    return ClaudeCommand::marketplaces(bytes);
}

// Has three results: a Failure when the list couldn't be had or read, an empty optional when the
// plugin isn't listed, or the entry itself.
ClaudePlugin::Result<std::optional<ClaudePlugin::InstalledPlugin>> ClaudePlugin::installedPlugin() const
{
    const Result<ClaudeCLI::Output> run = runChecked(ClaudeCommand::pluginList().arguments);
    if (const Failure* failure = failureIn(run))
        return *failure;
    const auto list = decodePluginList(std::get<ClaudeCLI::Output>(run).standardOutput);
    if (!list)
        return Failure{QStringLiteral("claude plugin list sent a list Tavik can't read.")};
    std::optional<InstalledPlugin> first;
    for (const InstalledPlugin& plugin : *list) {
        if (plugin.id != ClaudeCommand::kPluginID)
            continue;
        // The plugin can be listed once per scope. The user-scope entry wins wherever it stands;
        // without one, the first match is used. Given "project" and then "user", the second is
        // returned.
        if (plugin.scope == ClaudeCommand::kUserScope)
            return std::optional<InstalledPlugin>(plugin);
        if (!first)
            first = plugin;
    }
    return first;
}

ClaudePlugin::Result<std::optional<ClaudePlugin::Marketplace>> ClaudePlugin::marketplace() const
{
    const Result<ClaudeCLI::Output> run = runChecked(ClaudeCommand::marketplaceList().arguments);
    if (const Failure* failure = failureIn(run))
        return *failure;
    const auto list = decodeMarketplaceList(std::get<ClaudeCLI::Output>(run).standardOutput);
    if (!list)
        return Failure{QStringLiteral("claude plugin marketplace list sent a list Tavik can't read.")};
    for (const Marketplace& m : *list)
        if (m.name == ClaudeCommand::kMarketplace)
            return std::optional<Marketplace>(m);
    return std::optional<Marketplace>();
}

// Ends with the marketplace registered from pluginFolder(). An entry with that path is only
// updated; one with another path, or none, is removed and added again; a missing one is added. The
// files must be on disk by then, as `claude` is pointed at that folder.
ClaudePlugin::Done ClaudePlugin::ensureMarketplace() const
{
    const auto found = marketplace();
    if (const Failure* failure = failureIn(found))
        return *failure;
    const std::optional<Marketplace>& m = std::get<std::optional<Marketplace>>(found);
    auto run = [this](const ClaudeCommand& command) -> Done {
        const Result<ClaudeCLI::Output> r = runChecked(command.arguments);
        if (const Failure* failure = failureIn(r))
            return *failure;
        return std::nullopt;
    };
    if (m) {
        if (m->path && standardized(*m->path) == standardized(pluginFolder()))
            return run(ClaudeCommand::marketplaceUpdate());
        if (Done failed = run(ClaudeCommand::marketplaceRemove()))
            return failed;
    }
    return run(ClaudeCommand::marketplaceAdd(pluginFolder()));
}

// Looks for settings.json in the folder a `claude` run would use: CLAUDE_CONFIG_DIR from this
// object's environment first, then from the host's, then ".claude" in the home folder. A missing
// or undecodable file counts as hooks not disabled.
bool ClaudePlugin::hooksDisabled() const
{
    const QString key = QStringLiteral("CLAUDE_CONFIG_DIR");
    QString folder;
    if (const auto it = environment.find(key); it != environment.end())
        folder = it->second;
    else if (cli && cli->host().environment.contains(key))
        folder = cli->host().environment.value(key);
    else
        folder = homeFolder() + QStringLiteral("/.claude");
    const std::optional<QByteArray> bytes = readAll(folder + QStringLiteral("/settings.json"));
    if (!bytes)
        return false;
    const std::optional<JSONValue> settings = JSONValue::decode(*bytes);
    if (!settings)
        return false;
    const JSONValue* flag = settings->member(QStringLiteral("disableAllHooks"));
    // toBool() gives an optional; comparing it with true makes a flag that isn't a boolean count
    // as false.
    return flag && flag->toBool() == true;
}

// Checks from the most basic condition up and reports the first that fails, since each later one
// means little without those before it. Runs `claude` up to twice, so it belongs off the main
// thread.
ClaudePlugin::Status ClaudePlugin::statusBlocking() const
{
    const Result<VersionCheck> check = checkVersion();
    if (const Failure* failure = failureIn(check))
        return Status::unknown(failure->message);
    const VersionCheck& v = std::get<VersionCheck>(check);
    if (v.outcome == VersionCheck::Outcome::NoClaude)
        return Status::of(Status::Kind::ClaudeMissing);
    if (v.outcome == VersionCheck::Outcome::TooOld)
        return Status::tooOld(v.version);
    const auto installed = installedPlugin();
    if (const Failure* failure = failureIn(installed))
        return Status::unknown(failure->message);
    const std::optional<InstalledPlugin>& plugin = std::get<std::optional<InstalledPlugin>>(installed);
    if (!plugin)
        return Status::of(Status::Kind::NotInstalled);
    // Tested before the enabled flag, so a plugin that is both disabled and faulty shows its
    // errors.
    if (plugin->errors && !plugin->errors->isEmpty())
        return Status::broken(plugin->errors->join(QLatin1Char(' ')));
    if (!plugin->enabled)
        return Status::of(Status::Kind::Disabled);
    return Status::of(hooksDisabled() ? Status::Kind::HooksDisabled : Status::Kind::Enabled);
}

// Safe to repeat: files are rewritten, a marketplace in place is updated, and an enabled plugin is
// left alone. The version check comes first so that nothing is written for a `claude` that is
// missing or too old. A failure ends the work where it stands, without undoing earlier steps.
ClaudePlugin::Done ClaudePlugin::connectBlocking(bool repair) const
{
    if (Done failed = requireRecentClaude())
        return failed;
    if (Done failed = writeFiles(pluginFiles()))
        return failed;
    linkTool(bundle.notchTool); // the hooks exit quietly without it; the connection goes on
    if (Done failed = ensureMarketplace())
        return failed;

    auto run = [this](const ClaudeCommand& command) -> Done {
        const Result<ClaudeCLI::Output> r = runChecked(command.arguments);
        if (const Failure* failure = failureIn(r))
            return *failure;
        return std::nullopt;
    };
    auto connected = [] {
        logger().info("Connected Claude Code");
        return Done();
    };

    const auto listed = installedPlugin();
    if (const Failure* failure = failureIn(listed))
        return *failure;
    const std::optional<InstalledPlugin>& plugin = std::get<std::optional<InstalledPlugin>>(listed);
    const bool hasErrors = plugin && plugin->errors && !plugin->errors->isEmpty();
    // Reinstalling needs both errors and `repair`. A plugin without errors, or with errors but no
    // `repair`, takes this branch and is at most enabled.
    if (plugin && !(hasErrors && repair)) {
        // A plugin with errors is left as it is unless a repair was asked for.
        if (!plugin->enabled)
            if (Done failed = run(ClaudeCommand::pluginEnable(plugin->scope)))
                return failed;
        return connected();
    }
    // A plugin still present here has errors and is to be repaired, so it is uninstalled before
    // the install below.
    if (plugin) {
        logger().info("Reinstalling the plugin: %{public}s", plugin->errors->join(QLatin1Char(' ')));
        if (Done failed = run(ClaudeCommand::pluginUninstall()))
            return failed;
    }
    if (Done failed = run(ClaudeCommand::pluginInstall()))
        return failed;
    // Listed again because the earlier answer predates the install; the new entry tells whether
    // the plugin still has to be enabled, and in which scope.
    const auto again = installedPlugin();
    if (const Failure* failure = failureIn(again))
        return *failure;
    const std::optional<InstalledPlugin>& installed = std::get<std::optional<InstalledPlugin>>(again);
    if (installed && !installed->enabled)
        if (Done failed = run(ClaudeCommand::pluginEnable(installed->scope)))
            return failed;
    return connected();
}

// Undoes the connection in reverse: plugin, marketplace, folder. Parts that aren't there are
// skipped, so it can be run again after a failure midway. No version is required, so a `claude`
// that is too old for connecting can still be disconnected.
ClaudePlugin::Done ClaudePlugin::disconnectBlocking() const
{
    const auto installed = installedPlugin();
    if (const Failure* failure = failureIn(installed))
        return *failure;
    if (std::get<std::optional<InstalledPlugin>>(installed)) {
        const Result<ClaudeCLI::Output> r = runChecked(ClaudeCommand::pluginUninstall().arguments);
        if (const Failure* failure = failureIn(r))
            return *failure;
    }
    const auto found = marketplace();
    if (const Failure* failure = failureIn(found))
        return *failure;
    if (std::get<std::optional<Marketplace>>(found)) {
        const Result<ClaudeCLI::Output> r = runChecked(ClaudeCommand::marketplaceRemove().arguments);
        if (const Failure* failure = failureIn(r))
            return *failure;
    }
    // Comes last, so the marketplace's folder exists as long as `claude` has it registered. With
    // the manifest gone, refreshFilesIfInstalled() stops writing files.
    QDir(pluginFolder()).removeRecursively();
    logger().info("Disconnected Claude Code");
    return std::nullopt;
}

bool ClaudePlugin::linkTool(const std::optional<QString>& tool) const
{
    if (!tool) {
        logger().error("No notch tool in the app; Claude Code's hooks can't reach it");
        return false;
    }
    const QString link = toolLinkPath();
    const std::filesystem::path linkPath(QFile::encodeName(link).toStdString());
    const std::string target = QFile::encodeName(*tool).toStdString();
    std::error_code error;
    // Nothing to do when the link already holds exactly this target. The comparison is of the
    // stored text, so a link that reaches the same file by another path is replaced.
    if (std::filesystem::is_symlink(linkPath, error) && std::filesystem::read_symlink(linkPath, error).string() == target && !error)
        return true;
    // The test above may have left an error, for example when the link doesn't exist yet.
    error.clear();
    std::filesystem::create_directories(linkPath.parent_path(), error);
    if (error) {
        logger().error("Can't link %{public}s: %{public}s", link, QString::fromStdString(error.message()));
        return false;
    }
    // The new link is made under a temporary name and renamed over the old one, so a hook that
    // starts meanwhile finds one or the other. The process ID keeps two running copies of the app
    // from using the same name.
    const QByteArray temporary = QFile::encodeName(link) + ".new-" + QByteArray::number(qint64(::getpid()));
    // symlink() fails if the name exists, so a leftover from an earlier process with this ID goes
    // first.
    std::filesystem::remove(std::filesystem::path(temporary.toStdString()), error);
    const QByteArray linkBytes = QFile::encodeName(link);
    if (::symlink(target.c_str(), temporary.constData()) != 0 || ::rename(temporary.constData(), linkBytes.constData()) != 0) {
        // errno is read before unlink(), which may change it.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(temporary.constData());
        logger().error("Can't link %{public}s: %{public}s", link, reason);
        return false;
    }
    logger().info("Linked %{public}s to %{public}s", link, *tool);
    return true;
}

// Brings the files of an existing connection up to date, for example after the app's version
// changed the manifest, without running `claude`. Only files whose contents differ are written.
// True means that files were updated; false covers no connection, nothing to do, and a failed
// write.
bool ClaudePlugin::refreshFilesIfInstalled() const
{
    if (!QFileInfo::exists(pluginFolder() + QLatin1Char('/') + kManifestPath))
        return false; // never connected, or disconnected
    QList<PluginFile> stale;
    QStringList paths;
    for (const PluginFile& file : pluginFiles())
        if (needsWriting(file)) {
            stale.append(file);
            paths.append(file.path);
        }
    if (stale.isEmpty())
        return false;
    if (const Done failed = writeFiles(stale)) {
        logger().error("Can't update the plugin's files: %{public}s", failed->message);
        return false;
    }
    logger().info("Updated the plugin's files: %{public}s", paths.join(QStringLiteral(", ")));
    return true;
}

void ClaudePlugin::status(QObject* context, std::function<void(Status)> done) const
{
    // The task works on a copy of this object, so the original may change or go away while
    // `claude` runs.
    inBackground<Status>(context, [self = *this] { return self.statusBlocking(); }, std::move(done));
}

void ClaudePlugin::connect(bool repair, QObject* context, std::function<void(Done)> done) const
{
    inBackground<Done>(context, [self = *this, repair] { return self.connectBlocking(repair); }, std::move(done));
}

void ClaudePlugin::disconnect(QObject* context, std::function<void(Done)> done) const
{
    inBackground<Done>(context, [self = *this] { return self.disconnectBlocking(); }, std::move(done));
}

} // namespace tavik
