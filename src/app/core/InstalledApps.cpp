/*
 * Turns an application id into an icon and a display name. A lookup asks the cache first, then the
 * injected locator, then parses the .desktop file that was found. Failed lookups are stored as
 * well and nothing evicts entries, so an application installed later stays unfound in that
 * instance.
 */
#include "InstalledApps.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace tavik {

InstalledApps::InstalledApps(Locate locate) : locate_(std::move(locate)) {}

InstalledApps& InstalledApps::shared()
{
    static InstalledApps apps;
    return apps;
}

InstalledApps::Locate InstalledApps::desktopFileLocator()
{
    return [](const QString& appID) -> std::optional<QString> {
        // The id must be a bare file name; a slash would turn it into a path.
        if (appID.isEmpty() || appID.contains(u'/'))
            return std::nullopt;
        const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, appID + QStringLiteral(".desktop"));
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
}

InstalledApp InstalledApps::app(const QString& desktopFilePath)
{
    QString name;
    QString iconName;
    QFile file(desktopFilePath);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        bool inEntry = false;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith(u'[')) {
                // Other groups, such as desktop actions, carry a Name of their own. Translated
                // keys like "Name[de]=" fail the prefix test below.
                inEntry = line == u"[Desktop Entry]";
                continue;
            }
            if (!inEntry)
                continue;
            if (line.startsWith(u"Name=") && name.isEmpty())
                name = line.mid(5).trimmed();
            else if (line.startsWith(u"Icon=") && iconName.isEmpty())
                iconName = line.mid(5).trimmed();
        }
    }
    // Also reached when the file can't be opened: "org.example.Foo.desktop" gives
    // "org.example.Foo".
    if (name.isEmpty())
        name = QFileInfo(desktopFilePath).completeBaseName();
    if (name.endsWith(u".app"))
        name.chop(4);
    QIcon icon;
    if (!iconName.isEmpty())
        icon = QFileInfo(iconName).isAbsolute() ? QIcon(iconName) : QIcon::fromTheme(iconName);
    return {icon, name};
}

std::optional<InstalledApp> InstalledApps::installedApp(const QString& appID)
{
    // Testing the iterator tells an id stored as not found from one never asked for.
    if (auto it = cache_.constFind(appID); it != cache_.cend())
        return *it;
    std::optional<InstalledApp> result;
    if (auto path = locate_(appID))
        result = app(*path);
    cache_.insert(appID, result);
    return result;
}

std::optional<InstalledApp> installedApp(const QString& appID) { return InstalledApps::shared().installedApp(appID); }

} // namespace tavik
