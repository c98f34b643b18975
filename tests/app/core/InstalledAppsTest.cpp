/*
 * Covers finding a desktop application by its identifier and reading its name. A locator turns the
 * identifier into the path of a desktop file, app() reads such a file, and an InstalledApps object
 * joins the two and remembers each answer. The tests pass in a locator that records what it was
 * asked, or call the static functions directly.
 */
#include "app/core/InstalledApps.h"

#include "TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tavik;

namespace {
// Opening for writing empties an existing file, so the same id can be written again for each case
// in DisplayNames.
QString writeDesktopFile(const test::TempDir& dir, const QString& id, const QByteArray& body)
{
    const QString path = dir.file(id + QStringLiteral(".desktop"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(body);
    return path;
}
} // namespace

TEST(InstalledApps, EachIdIsLookedUpOnceFoundOrNot)
{
    test::TempDir dir;
    const QString path = writeDesktopFile(dir, QStringLiteral("org.example.Player"),
        "[Desktop Entry]\nType=Application\nName=Player\nName[de]=Spieler\nIcon=/nonexistent/icon.png\n");
    QStringList asked;
    bool installed = false;
    InstalledApps apps([&](const QString& id) -> std::optional<QString> {
        asked << id;
        if (id == u"org.example.Player" || installed)
            return path;
        return std::nullopt;
    });
    EXPECT_EQ(apps.installedApp(QStringLiteral("org.example.Missing")), std::nullopt);
    // From here the locator would find any id, so the second miss can only come from the
    // remembered answer.
    installed = true;
    EXPECT_EQ(apps.installedApp(QStringLiteral("org.example.Missing")), std::nullopt);
    const auto player = apps.installedApp(QStringLiteral("org.example.Player"));
    ASSERT_TRUE(player);
    EXPECT_EQ(player->name, u"Player");
    apps.installedApp(QStringLiteral("org.example.Player"));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("org.example.Missing"), QStringLiteral("org.example.Player")}));
}

TEST(InstalledApps, DisplayNames)
{
    test::TempDir dir;
    struct Case {
        QByteArray body;
        const char* name;
    };
    // Only the exact ending ".app" is cut off; "Preview.APP" stays whole. Name counts only inside
    // [Desktop Entry], and without one the file's base name is used.
    const std::vector<Case> cases{
        {"[Desktop Entry]\nName=Preview.app\n", "Preview"},
        {"[Desktop Entry]\nName=Preview.APP\n", "Preview.APP"},
        {"[Desktop Entry]\nName=Preview.apps\n", "Preview.apps"},
        {"[Other]\nName=Wrong\n[Desktop Entry]\nName=Right\n", "Right"},
        {"[Desktop Entry]\nType=Application\n", "org.example.Nameless"},
    };
    for (const Case& c : cases) {
        const QString path = writeDesktopFile(dir, QStringLiteral("org.example.Nameless"), c.body);
        EXPECT_EQ(InstalledApps::app(path).name, QString::fromUtf8(c.name)) << c.body.constData();
    }
}

TEST(InstalledApps, TheLocatorRefusesPaths)
{
    const auto locate = InstalledApps::desktopFileLocator();
    EXPECT_EQ(locate(QStringLiteral("../../etc/passwd")), std::nullopt);
    EXPECT_EQ(locate(QString()), std::nullopt);
}
