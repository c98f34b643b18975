#pragma once

#include "app/core/Scheduler.h"
#include "claude/link/ClaudeCLI.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavik {

// Every `claude` command the app runs, with its time-out, and how its callers read the answers.
struct ClaudeCommand {
    QStringList arguments;
    std::optional<Duration> timeout; // none: typed into a terminal, not run by the app

    static inline const QString kPluginID = QStringLiteral("tavik@tavik");
    static inline const QString kMarketplace = QStringLiteral("tavik");
    static inline const QString kUserScope = QStringLiteral("user");

    static ClaudeCommand version();
    static ClaudeCommand pluginList();
    static ClaudeCommand marketplaceList();
    static ClaudeCommand marketplaceAdd(const QString& pluginFolder);
    static ClaudeCommand marketplaceUpdate();
    static ClaudeCommand marketplaceRemove();
    static ClaudeCommand pluginInstall();
    static ClaudeCommand pluginUninstall();
    // The scope the plugin list gave for the plugin, else "user".
    static ClaudeCommand pluginEnable(const std::optional<QString>& scope);
    static ClaudeCommand agents();
    static ClaudeCommand attach(const QString& sessionID);

    // What the user is shown for a run that failed (a non-zero status): standard error when it
    // is not empty, else standard output, trimmed.
    static QString failureMessage(const ClaudeCLI::Output& output);

    // The numbers of the first whitespace-separated piece that is two or more dot-separated
    // decimal integers ("2.1.352 (Claude Code)" gives 2, 1, 352).
    static std::optional<QList<qint64>> versionNumbers(const QString& text);

    // One element of "plugin list --json".
    struct InstalledPlugin {
        QString id;
        bool enabled = false;
        std::optional<QString> scope;
        std::optional<QStringList> errors;
        friend bool operator==(const InstalledPlugin&, const InstalledPlugin&) = default;
    };
    // One element of "plugin marketplace list --json".
    struct Marketplace {
        QString name;
        std::optional<QString> source;
        std::optional<QString> path;
        friend bool operator==(const Marketplace&, const Marketplace&) = default;
    };
    // The whole output as a JSON list, else its last non-empty line; a member of the wrong type
    // makes the list unreadable.
    static std::optional<QList<InstalledPlugin>> installedPlugins(QByteArrayView output);
    static std::optional<QList<Marketplace>> marketplaces(QByteArrayView output);
};

} // namespace tavik
