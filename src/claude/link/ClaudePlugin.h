#pragma once

#include "claude/link/ClaudeCLI.h"
#include "claude/link/ClaudeCommand.h"
#include "claude/link/json/JSONValue.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace tavik {

// The Claude Code plugin the app writes under its support folder, and its connection to Claude
// Code through the `claude` command. Keeps no state: every call starts from what it finds.
struct ClaudePlugin {
    // Every failing operation's error: a sentence for the user.
    struct Failure {
        QString message;
        const QString& description() const { return message; }
        friend bool operator==(const Failure&, const Failure&) = default;
    };

    struct PluginFile {
        QString path; // relative to the plugin folder
        QByteArray contents;
        bool executable = false;
        friend bool operator==(const PluginFile&, const PluginFile&) = default;
    };

    // What the app's install folder carries that the plugin depends on.
    struct Bundle {
        QString version; // empty: "1.0.0"
        QString registrationResource; // path of "register.ts"; empty or unreadable: no module
        std::optional<QString> notchTool; // the `notch` tool beside `tavik`

        // From the executable's folder: bin/notch beside it, share/tavik/register.ts above it.
        static Bundle current();
    };

    struct Status {
        enum class Kind { Broken, TooOld, Unknown, Enabled, Disabled, NotInstalled, HooksDisabled, ClaudeMissing };
        Kind kind = Kind::Unknown;
        QString text; // the errors (broken), the version (tooOld), the failure's message (unknown)

        static Status broken(QString errors) { return {Kind::Broken, std::move(errors)}; }
        static Status tooOld(QString version) { return {Kind::TooOld, std::move(version)}; }
        static Status unknown(QString message) { return {Kind::Unknown, std::move(message)}; }
        static Status of(Kind kind) { return {kind, {}}; }
        friend bool operator==(const Status&, const Status&) = default;
    };

    using InstalledPlugin = ClaudeCommand::InstalledPlugin;
    using Marketplace = ClaudeCommand::Marketplace;

    struct VersionCheck {
        enum class Outcome { NoClaude, Acceptable, TooOld };
        Outcome outcome = Outcome::Acceptable;
        QString version; // for TooOld
        friend bool operator==(const VersionCheck&, const VersionCheck&) = default;
    };

    template <class T> using Result = std::variant<T, Failure>;
    using Done = std::optional<Failure>; // nothing: success

    // The fields. The CLI's host gives the home folder and the app's process environment.
    std::shared_ptr<ClaudeCLI> cli;
    QString supportFolder;
    ClaudeCLI::Environment environment;
    Bundle bundle = Bundle::current();

    static inline const QList<qint64> kMinimumVersion{2, 1, 287};
    static constexpr Duration kVersionTimeout = std::chrono::seconds(10);
    static constexpr Duration kCommandTimeout = std::chrono::seconds(60);

    // "Tavik" in the user's data folder.
    static QString defaultSupportFolder();
    QString pluginFolder() const;
    QString toolLinkPath() const;
    QString homeFolder() const;

    // The files.
    QList<PluginFile> pluginFiles() const;
    Done writeFiles(const QList<PluginFile>& files) const;
    bool needsWriting(const PluginFile& file) const;
    static JSONValue marketplaceManifest();
    JSONValue pluginManifest() const;
    static JSONValue hookConfiguration(bool withModules);
    static QByteArray encodeJSON(const JSONValue& value);
    QString hookScript() const;
    static QString shellQuotedPath(const QString& path, const QString& homeFolder);

    // The connection, blocking: call these off the main thread (the async forms below do).
    Result<ClaudeCLI::Output> runChecked(const QStringList& arguments) const;
    Result<VersionCheck> checkVersion() const;
    static std::optional<QList<qint64>> parseVersion(const QString& text);
    static bool isRecentEnough(const QList<qint64>& version);
    Done requireRecentClaude() const;
    static std::optional<QList<InstalledPlugin>> decodePluginList(QByteArrayView bytes);
    static std::optional<QList<Marketplace>> decodeMarketplaceList(QByteArrayView bytes);
    Result<std::optional<InstalledPlugin>> installedPlugin() const;
    Result<std::optional<Marketplace>> marketplace() const;
    Done ensureMarketplace() const;
    bool hooksDisabled() const;
    Status statusBlocking() const;
    Done connectBlocking(bool repair) const;
    Done disconnectBlocking() const;

    // Synchronous; they log and give false rather than fail.
    bool linkTool(const std::optional<QString>& tool) const;
    bool refreshFilesIfInstalled() const;

    // On a background thread; the answer comes on the main thread while `context` lives.
    void status(QObject* context, std::function<void(Status)> done) const;
    void connect(bool repair, QObject* context, std::function<void(Done)> done) const;
    void disconnect(QObject* context, std::function<void(Done)> done) const;
};

} // namespace tavik
