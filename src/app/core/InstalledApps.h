#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

#include <functional>
#include <optional>

namespace tavik {

struct InstalledApp {
    QIcon icon;
    QString name;
};

// The icon and display name of installed applications by application id (the name of the
// application's .desktop file without the suffix). Each id is looked up at most once per run,
// found or not, because views ask on every redraw. Main thread only.
class InstalledApps {
public:
    // Finds the .desktop file of an application id.
    using Locate = std::function<std::optional<QString>(const QString& appID)>;

    explicit InstalledApps(Locate locate = desktopFileLocator());

    static InstalledApps& shared();
    // The .desktop file of the id in the XDG data folders ("applications/<id>.desktop").
    static Locate desktopFileLocator();
    // The application described by a .desktop file.
    static InstalledApp app(const QString& desktopFilePath);

    std::optional<InstalledApp> installedApp(const QString& appID);

private:
    Locate locate_;
    QHash<QString, std::optional<InstalledApp>> cache_;
};

// The shared table's lookup.
std::optional<InstalledApp> installedApp(const QString& appID);

} // namespace tavik
