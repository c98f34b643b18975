/*
 * Checks the offer to move the app into an applications folder, from the decision to ask up to the
 * start of the new copy. Most tests give offerIfNeeded an Environment with fake alerts and a
 * recording relaunch, then look at the real files left in a temporary home, its Trash and the
 * destination. Others call the path helpers, move and moveToTrash directly. The last ones start a
 * real child process and click through the real dialogs.
 */
#include "app/core/Log.h"
#include "app/core/UserDefaults.h"
#include "app/system/MoveToApplications.h"

#include "TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavik;
using namespace tavik::MoveToApplications;
using tavik::test::TempDir;

namespace {

// Creates missing parent folders and replaces old content. ASSERT_TRUE returns from the function
// it stands in, which is why this returns void; a failure here leaves the helper but doesn't stop
// the calling test.
void writeFile(const QString& path, const QByteArray& content, QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
    f.close();
    f.setPermissions(permissions);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // The marker text keeps a missing file apart from an empty one in comparisons.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

const QFile::Permissions kExecutable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;

// An install folder as `cmake --install` lays it out.
void makeBundle(const QString& path, const QByteArray& version)
{
    // The version goes into both files, so a test can read notes.txt to learn which copy ended up
    // where. The relative link and the empty folder are there because a copy that handles only
    // plain files would lose them.
    writeFile(path + QStringLiteral("/bin/tavik"), "#!/bin/sh\necho " + version + "\n", kExecutable);
    writeFile(path + QStringLiteral("/share/tavik/notes.txt"), version);
    QFile::link(QStringLiteral("notes.txt"), path + QStringLiteral("/share/tavik/current"));
    QDir().mkpath(path + QStringLiteral("/share/tavik/empty"));
}

// Stands in for the dialogs: it returns a preset answer, counts the questions and keeps the
// failure texts. Left as it is, the answer neither moves nor ticks the box.
struct FakeAlerts final : MoveAlerts {
    Answer answer;
    int asks = 0;
    QStringList failures;
    Answer askToMove() override
    {
        ++asks;
        return answer;
    }
    void showMoveFailed(const QString& text) override { failures << text; }
};

// Gives each test its own home, a bundle under Downloads and an environment that records
// relaunches. SetUp sets no trash function, so a move uses the real Trash of the temporary home
// unless a test puts in its own.
class MoveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // HOME belongs to the whole process, so the old value is kept for TearDown to put back.
        oldHome = qgetenv("HOME");
        home = tmp.file(QStringLiteral("home"));
        QDir().mkpath(home);
        // The Trash of the test's own home (in test mode, under ~/.qttest).
        qputenv("HOME", QFile::encodeName(home));
        // Must come after HOME is changed, since the data location is derived from it.
        trashFiles = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files");
        bundle = tmp.file(QStringLiteral("Downloads/tavik-1.2"));
        makeBundle(bundle, "new");
        environment.bundle = bundle;
        environment.home = home;
        // The environment points at the fixture's alerts, so a test can still change the answer
        // after SetUp.
        environment.alerts = &alerts;
        environment.relaunch = [this](const QString& destination) { relaunched << destination; };
    }
    void TearDown() override { qputenv("HOME", oldHome); }

    QStringList trashed() const { return QDir(trashFiles).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot); }
    // Hidden and System take in dot files, broken links and pipes, so anything left over from a
    // move shows up in the comparison.
    QStringList entries(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    // Sets the applications folder through the settings, in place of the default list of folders.
    void useFolder(const QString& folder)
    {
        QDir().mkpath(folder);
        defaults.setString(kApplicationsFolderKey, folder);
    }

    TempDir tmp;
    QByteArray oldHome;
    QString home;
    QString trashFiles;
    QString bundle;
    FakeAlerts alerts;
    QStringList relaunched;
    Environment environment;
    UserDefaults defaults{QString()};
    LogCapture log;
};

} // namespace

TEST_F(MoveTest, InsideTest)
{
    const QString apps = tmp.file(QStringLiteral("Apps"));
    QDir().mkpath(apps + QStringLiteral("/sub/deep/tavik"));
    QDir().mkpath(apps + QStringLiteral("/tavik"));
    // Shares its first letters with Apps, so a comparison of bare text prefixes would wrongly take
    // it as inside.
    QDir().mkpath(tmp.file(QStringLiteral("Apps-old/tavik")));
    // One link leads to the folder and one to the bundle, so that both sides of the comparison
    // have to be resolved.
    QFile::link(apps, tmp.file(QStringLiteral("AppsLink")));
    QFile::link(apps + QStringLiteral("/tavik"), tmp.file(QStringLiteral("Downloads/tavikLink")));
    struct Row {
        const char* bundle;
        QStringList folders;
        bool inside;
    };
    // Extra slashes, ".." and links make no difference, any depth counts, and the folder counts as
    // inside itself. A folder that lies inside the bundle doesn't count, one match among several
    // folders is enough, and an empty list matches nothing.
    const Row rows[] = {
        {"Apps/tavik", {apps}, true},
        {"Apps/sub/deep/tavik", {apps}, true},
        {"Apps/tavik", {apps + u'/'}, true},
        {"Apps/tavik/", {apps}, true},
        {"Apps/sub/../tavik", {apps}, true},
        {"Apps", {apps}, true}, // an install to the prefix itself
        {"Apps-old/tavik", {apps}, false},
        {"Apps-old/tavik", {tmp.file(QStringLiteral("Apps-old/tavik/inner"))}, false},
        {"Apps/tavik", {tmp.file(QStringLiteral("AppsLink"))}, true},
        {"AppsLink/tavik", {apps}, true},
        {"Downloads/tavikLink", {apps}, true},
        {"Downloads/tavik-1.2", {apps}, false},
        {"Downloads/tavik-1.2", {apps, tmp.file(QStringLiteral("Downloads"))}, true},
        {"Apps/tavik", {}, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(isInside(tmp.file(QLatin1String(r.bundle)), r.folders), r.inside) << r.bundle << " in " << r.folders.join(u',').toStdString();
}

TEST_F(MoveTest, FoldersAndTheInstallFolder)
{
    EXPECT_EQ(applicationFolders(QStringLiteral("/home/u")),
        (QStringList{QStringLiteral("/usr"), QStringLiteral("/usr/local"), QStringLiteral("/opt"), QStringLiteral("/home/u/Applications")}));
    EXPECT_TRUE(isInside(QStringLiteral("/usr"), applicationFolders(home)));
    EXPECT_TRUE(isInside(QStringLiteral("/opt/tavik"), applicationFolders(home)));
    // The install folder is what remains without "/bin/tavik". A program outside a bin folder has
    // none, and neither does "/bin/tavik", where only the root would remain.
    EXPECT_EQ(installFolder(QStringLiteral("/opt/tavik/bin/tavik")), QStringLiteral("/opt/tavik"));
    EXPECT_EQ(installFolder(QStringLiteral("/usr/bin/tavik")), QStringLiteral("/usr"));
    EXPECT_EQ(installFolder(QStringLiteral("/opt/tavik/tavik")), std::nullopt);
    EXPECT_EQ(installFolder(QStringLiteral("/bin/tavik")), std::nullopt);
    EXPECT_EQ(originalURL(bundle), bundle);
}

TEST_F(MoveTest, NoAlertWhenDeclinedOrInstalled)
{
    defaults.setBool(kDeclinedKey, true);
    EXPECT_FALSE(offerIfNeeded(defaults, environment));
    defaults.removeObject(kDeclinedKey);

    // Makes Downloads the applications folder, so the bundle already counts as installed where it
    // is.
    useFolder(tmp.file(QStringLiteral("Downloads")));
    EXPECT_FALSE(offerIfNeeded(defaults, environment));
    defaults.removeObject(kApplicationsFolderKey);

    // Two levels below the home Applications folder, to show that a nested install counts as well.
    const QString inHome = home + QStringLiteral("/Applications/tools/tavik");
    makeBundle(inHome, "home");
    environment.bundle = inHome;
    EXPECT_FALSE(offerIfNeeded(defaults, environment));
    // The return value can't show this, since offerIfNeeded also returns false after an alert
    // answered with no. The count proves that no alert appeared in the three cases.
    EXPECT_EQ(alerts.asks, 0);

    // With a folder given, only that folder counts as installed.
    useFolder(tmp.file(QStringLiteral("Elsewhere")));
    // The bundle is still in the home Applications folder, but that no longer counts, so the alert
    // appears once and the preset answer declines.
    EXPECT_FALSE(offerIfNeeded(defaults, environment));
    EXPECT_EQ(alerts.asks, 1);

    // Without an install folder there is nothing to move, so the count stays at 1.
    environment.bundle.reset();
    EXPECT_FALSE(offerIfNeeded(defaults, environment));
    EXPECT_EQ(alerts.asks, 1);
}

TEST_F(MoveTest, NotNowAsksAgainUnlessTheBoxWasTicked)
{
    EXPECT_FALSE(offerIfNeeded(defaults, environment));
    // A plain refusal stores nothing, which is why the next call asks again.
    EXPECT_FALSE(defaults.persistentObject(kDeclinedKey).isValid());
    EXPECT_FALSE(offerIfNeeded(defaults, environment));
    EXPECT_EQ(alerts.asks, 2);

    alerts.answer.dontAskAgain = true;
    EXPECT_FALSE(offerIfNeeded(defaults, environment));
    EXPECT_EQ(defaults.persistentObject(kDeclinedKey), QVariant(true));
    // The tick from the third alert is now stored, so this fourth call returns without asking and
    // the count stays at 3.
    EXPECT_FALSE(offerIfNeeded(defaults, environment));
    EXPECT_EQ(alerts.asks, 3);
    EXPECT_TRUE(QFileInfo::exists(bundle + QStringLiteral("/bin/tavik")));
    // Refusing must not even create the destination folder.
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Applications")));
    EXPECT_TRUE(relaunched.isEmpty());
}

TEST_F(MoveTest, MoveCopiesTheWholeInstallTrashesTheOldAndRelaunches)
{
    const QString apps = tmp.file(QStringLiteral("ApplicationsFolder"));
    useFolder(apps);
    // Both move and the tick are set: the tick is stored although the user agreed to move.
    alerts.answer = {true, true};
    EXPECT_TRUE(offerIfNeeded(defaults, environment));
    const QString destination = apps + QStringLiteral("/tavik-1.2");
    EXPECT_EQ(relaunched, QStringList{destination});
    EXPECT_EQ(defaults.persistentObject(kDeclinedKey), QVariant(true));

    EXPECT_EQ(readFile(destination + QStringLiteral("/bin/tavik")), "#!/bin/sh\necho new\n");
    // Compares the permissions with themselves plus kExecutable, which holds only if all of those
    // bits are set. Further bits that Qt reports, such as those for the current user, don't
    // matter.
    EXPECT_EQ(QFileInfo(destination + QStringLiteral("/bin/tavik")).permissions(), QFileInfo(destination + QStringLiteral("/bin/tavik")).permissions() | kExecutable);
    EXPECT_TRUE(QFileInfo(destination + QStringLiteral("/bin/tavik")).isExecutable());
    // symLinkTarget() gives an absolute path. That it lies in the destination shows that the link
    // was copied as a relative one and doesn't point back into the old bundle.
    EXPECT_EQ(QFileInfo(destination + QStringLiteral("/share/tavik/current")).symLinkTarget(), destination + QStringLiteral("/share/tavik/notes.txt"));
    EXPECT_TRUE(QFileInfo(destination + QStringLiteral("/share/tavik/current")).isSymLink());
    EXPECT_TRUE(QFileInfo(destination + QStringLiteral("/share/tavik/empty")).isDir());
    // No half-made or temporary copy may stay beside the result.
    EXPECT_EQ(entries(apps), QStringList{QStringLiteral("tavik-1.2")});

    EXPECT_FALSE(QFileInfo::exists(bundle));
    EXPECT_EQ(trashed(), QStringList{QStringLiteral("tavik-1.2")});
    EXPECT_EQ(readFile(trashFiles + QStringLiteral("/tavik-1.2/share/tavik/notes.txt")), "new");
    // The Trash keeps the original path in a separate info file, which a file manager needs to
    // restore the bundle.
    EXPECT_TRUE(readFile(trashFiles + QStringLiteral("/../info/tavik-1.2.trashinfo")).contains("Path=" + QFile::encodeName(bundle)));
    EXPECT_TRUE(alerts.failures.isEmpty());
}

TEST_F(MoveTest, TheHomeApplicationsFolderIsTheDefaultDestination)
{
    // No folder is set and the home has no Applications folder yet, so the move has to choose and
    // create it.
    alerts.answer.move = true;
    EXPECT_TRUE(offerIfNeeded(defaults, environment));
    const QString destination = home + QStringLiteral("/Applications/tavik-1.2");
    EXPECT_EQ(relaunched, QStringList{destination});
    EXPECT_EQ(readFile(destination + QStringLiteral("/share/tavik/notes.txt")), "new");
    EXPECT_FALSE(defaults.persistentObject(kDeclinedKey).isValid());
}

TEST_F(MoveTest, AnOlderCopyAtTheDestinationIsReplacedAndTrashed)
{
    const QString apps = tmp.file(QStringLiteral("ApplicationsFolder"));
    useFolder(apps);
    const QString destination = apps + QStringLiteral("/tavik-1.2");
    makeBundle(destination, "old");
    // A file that only the old copy has: it would survive if the new copy were merged into the old
    // one instead of replacing it.
    writeFile(destination + QStringLiteral("/share/tavik/only-old.txt"), "x");
    alerts.answer.move = true;

    EXPECT_TRUE(offerIfNeeded(defaults, environment));
    EXPECT_EQ(readFile(destination + QStringLiteral("/share/tavik/notes.txt")), "new");
    EXPECT_FALSE(QFileInfo::exists(destination + QStringLiteral("/share/tavik/only-old.txt")));
    EXPECT_EQ(entries(apps), QStringList{QStringLiteral("tavik-1.2")});
    // The replaced copy and the old bundle both went to the Trash.
    const QStringList inTrash = trashed();
    // Both copies had the folder name tavik-1.2, so the Trash must hold them under different
    // names. They are told apart by the content of notes.txt, sorted because the listing order
    // says nothing about which is which.
    ASSERT_EQ(inTrash.size(), 2) << inTrash.join(u',').toStdString();
    QStringList versions;
    for (const QString& name : inTrash)
        versions << QString::fromLatin1(readFile(trashFiles + u'/' + name + QStringLiteral("/share/tavik/notes.txt")));
    versions.sort();
    EXPECT_EQ(versions, (QStringList{QStringLiteral("new"), QStringLiteral("old")}));
}

TEST_F(MoveTest, AFailingCopyLeavesTheOldInstallAsItWas)
{
    const QString apps = tmp.file(QStringLiteral("ApplicationsFolder"));
    useFolder(apps);
    const QString destination = apps + QStringLiteral("/tavik-1.2");
    makeBundle(destination, "old");
    // A named pipe cannot be copied.
    ASSERT_EQ(mkfifo(QFile::encodeName(bundle + QStringLiteral("/share/tavik/pipe")).constData(), 0600), 0);
    alerts.answer.move = true;

    EXPECT_FALSE(offerIfNeeded(defaults, environment));
    // The copy has to succeed before the old one at the destination is touched, so a failure
    // partway leaves both installs in place and the Trash empty.
    EXPECT_EQ(readFile(destination + QStringLiteral("/share/tavik/notes.txt")), "old");
    EXPECT_EQ(entries(apps), QStringList{QStringLiteral("tavik-1.2")});
    EXPECT_EQ(readFile(bundle + QStringLiteral("/share/tavik/notes.txt")), "new");
    EXPECT_TRUE(trashed().isEmpty());
    EXPECT_TRUE(relaunched.isEmpty());

    const QString description = QStringLiteral("\u201c%1/share/tavik/pipe\u201d is neither a file, a folder nor a link, so it can't be copied").arg(bundle);
    // The user sees the reason followed by the hint about dragging; the log gets the destination
    // and the reason without the hint.
    EXPECT_EQ(alerts.failures,
        QStringList{description + QStringLiteral("\n\nYou can drag Tavik into the Applications folder in the Finder.")});
    EXPECT_EQ(log.messages(QStringLiteral("app")), QStringList{QStringLiteral("Couldn't move to %1: %2").arg(destination, description)});
}

TEST_F(MoveTest, AFailedTrashOfTheReplacedCopyPutsItBack)
{
    const QString apps = tmp.file(QStringLiteral("ApplicationsFolder"));
    useFolder(apps);
    const QString destination = apps + QStringLiteral("/tavik-1.2");
    makeBundle(destination, "old");
    alerts.answer.move = true;
    QStringList asked;
    // A returned text is the reason for a failure; std::nullopt would mean success.
    environment.trash = [&](const QString& path) -> std::optional<QString> {
        asked << path;
        return QStringLiteral("The Trash is full");
    };

    EXPECT_FALSE(offerIfNeeded(defaults, environment));
    // The replaced copy goes to the Trash before the bundle does. Its failure ends the move, so
    // there is one call and it isn't for the bundle.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_NE(asked[0], bundle);
    // The new copy had already been made by then; it must be gone again and the old one back under
    // its own name.
    EXPECT_EQ(readFile(destination + QStringLiteral("/share/tavik/notes.txt")), "old");
    EXPECT_EQ(entries(apps), QStringList{QStringLiteral("tavik-1.2")});
    EXPECT_EQ(readFile(bundle + QStringLiteral("/share/tavik/notes.txt")), "new");
    EXPECT_EQ(alerts.failures, QStringList{QStringLiteral("The Trash is full\n\nYou can drag Tavik into the Applications folder in the Finder.")});
}

TEST_F(MoveTest, ADestinationInsideTheAppIsRefused)
{
    // The destination would be share/tavik-1.2 within the bundle being copied, so the copy would
    // contain itself.
    useFolder(bundle + QStringLiteral("/share"));
    alerts.answer.move = true;
    EXPECT_FALSE(offerIfNeeded(defaults, environment));
    EXPECT_EQ(alerts.failures.size(), 1);
    // Only the original "tavik" folder is there, so the refusal left no partial copy behind.
    EXPECT_EQ(entries(bundle + QStringLiteral("/share")), QStringList{QStringLiteral("tavik")});
    EXPECT_TRUE(QFileInfo::exists(bundle + QStringLiteral("/bin/tavik")));
}

TEST_F(MoveTest, WithoutATrashNothingMovesAndTheFailureIsReported)
{
    // A file where the Trash folder should be: no Trash can be set up.
    writeFile(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash"), "not a folder");
    const QString work = tmp.file(QStringLiteral("work"));
    QDir().mkpath(work);
    const QString oldCurrent = QDir::currentPath();
    // Works from an empty folder so that the last check can show that nothing was dropped into the
    // current one. The old folder is restored before the assertions, because a failing ASSERT_TRUE
    // would leave the test at once.
    QDir::setCurrent(work);
    const auto reason = moveToTrash(bundle);
    QDir::setCurrent(oldCurrent);
    ASSERT_TRUE(reason);
    EXPECT_TRUE(reason->startsWith(QStringLiteral("Couldn't move \u201c%1\u201d to the Trash").arg(bundle))) << reason->toStdString();
    EXPECT_EQ(readFile(bundle + QStringLiteral("/share/tavik/notes.txt")), "new");
    EXPECT_TRUE(entries(work).isEmpty()) << entries(work).join(u',').toStdString();
}

// From another file system the copy cannot be cloned and is read and written instead.
TEST_F(MoveTest, ABundleOnAnotherFileSystem)
{
    QTemporaryDir other(QStringLiteral("/dev/shm/tavik-move-XXXXXX"));
    struct stat a{}, b{};
    // Differing device numbers prove that the two places are on separate file systems; if they are
    // the same, the test would not exercise the slower copy and is skipped.
    if (!other.isValid() || ::stat("/dev/shm", &a) != 0 || ::stat(QFile::encodeName(tmp.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    const QString source = other.filePath(QStringLiteral("tavik-1.2"));
    makeBundle(source, "new");
    // 300 KiB, compared in full afterwards, so a copy that stops early is noticed.
    writeFile(source + QStringLiteral("/share/tavik/big.bin"), QByteArray(300 * 1024, 'x'));
    const QString destination = tmp.file(QStringLiteral("Apps/tavik-1.2"));
    QDir().mkpath(tmp.file(QStringLiteral("Apps")));
    QStringList trashedPaths;
    // This trash function only records the path and reports success, so the source stays on disk
    // until the temporary folder is removed.
    const auto error = move(source, destination, [&](const QString& path) -> std::optional<QString> {
        trashedPaths << path;
        return std::nullopt;
    });
    EXPECT_EQ(error, std::nullopt);
    EXPECT_EQ(readFile(destination + QStringLiteral("/share/tavik/big.bin")), QByteArray(300 * 1024, 'x'));
    EXPECT_TRUE(QFileInfo(destination + QStringLiteral("/bin/tavik")).isExecutable());
    // Nothing stood at the destination before, so the source is the only thing to trash.
    EXPECT_EQ(trashedPaths, QStringList{source});
}

TEST(Relaunch, CommandAndArguments)
{
    const RelaunchCommand command = relaunchCommand(QStringLiteral("/home/u/Applications/tavik 1.2"));
    EXPECT_EQ(command.program, u"/bin/sh");
    // The shell waits in read until descriptor 3 gives a line or closes, closes its own copy and
    // then becomes the new program through exec. The folder is passed as an argument and read as
    // "$0", not pasted into the script, so the space in it needs no escaping.
    EXPECT_EQ(command.arguments,
        (QStringList{QStringLiteral("-c"), QStringLiteral("read -r line <&3; exec 3<&-; exec \"$0/bin/tavik\""),
            QStringLiteral("/home/u/Applications/tavik 1.2")}));
}

// The new copy starts only once the release descriptor closes (as it does when this process
// ends), in a session of its own, with the default signal mask and dispositions.
TEST(Relaunch, StartsTheNewCopyWhenReleased)
{
    TempDir tmp;
    // A space, quotes and a literal $HOME: a path put through shell expansion would end up
    // somewhere else.
    const QString destination = tmp.file(QStringLiteral("Applications/tavik \"quoted\" $HOME"));
    const QString marker = tmp.file(QStringLiteral("marker"));
    writeFile(destination + QStringLiteral("/bin/tavik"),
        "#!/bin/sh\n{ grep -E '^Sig(Blk|Ign)' /proc/self/status; echo \"args $#\"; cut -d' ' -f6 /proc/$$/stat; echo $$;"
        " [ -e /proc/$$/fd/3 ] && echo fd3; } > '" + QFile::encodeName(marker) + "'\n",
        kExecutable);

    sigset_t block, old;
    sigemptyset(&block);
    // A blocked SIGTERM and an ignored SIGUSR2 would both pass to the child through exec, so the
    // start has to reset them. The test's own state is restored right after the start, before any
    // assertion can leave the function.
    sigaddset(&block, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    const auto oldUsr2 = signal(SIGUSR2, SIG_IGN);
    const auto process = startRelaunchCommand(destination);
    signal(SIGUSR2, oldUsr2);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ASSERT_TRUE(process);

    const QString fd3 = QStringLiteral("/proc/%1/fd/3").arg(process->pid);
    // Waits until the child really holds descriptor 3; otherwise the missing marker could just
    // mean that it hadn't started yet.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(fd3); }, 10000));
    int status = 0;
    // With WNOHANG a result of 0 means that the child exists and hasn't ended.
    EXPECT_EQ(waitpid(pid_t(process->pid), &status, WNOHANG), 0);
    EXPECT_FALSE(QFileInfo::exists(marker));

    ::close(process->releaseFd);
    ASSERT_EQ(waitpid(pid_t(process->pid), &status, 0), pid_t(process->pid));
    EXPECT_TRUE(WIFEXITED(status));
    const QStringList lines = QString::fromLatin1(readFile(marker)).split(u'\n', Qt::SkipEmptyParts);
    // Exactly five: a sixth would be "fd3", an inherited descriptor in the new program.
    ASSERT_EQ(lines.size(), 5) << lines.join(u'|').toStdString();
    // The masks are hexadecimal with signal n at bit n - 1. 0x180000000 is therefore bits 31 and
    // 32, signals 32 and 33, and is cleared before the ignored set is compared with 0.
    EXPECT_EQ(lines[0].simplified(), u"SigBlk: 0000000000000000");
    // glibc's spawn leaves its two reserved signals (32, 33) ignored; no program sees them.
    EXPECT_EQ(lines[1].simplified().section(u' ', 1).toULongLong(nullptr, 16) & ~0x180000000ull, 0u) << lines[1].toStdString();
    EXPECT_EQ(lines[2], u"args 0");
    EXPECT_EQ(lines[3], lines[4]); // its own session
    // exec keeps the process id, so the program runs under the id that startRelaunchCommand
    // returned.
    EXPECT_EQ(lines[4], QString::number(process->pid));
}

TEST(DialogMoveAlerts, TheRealAlerts)
{
    DialogMoveAlerts alerts;
    QStringList seen;
    // Must be called before the alert is opened, because the alert blocks until it is answered.
    // The zero timer fires inside the dialog's own event loop, where the box is the active modal
    // widget.
    const auto answer = [&](const QString& button, bool tick) {
        QTimer::singleShot(0, [&seen, button, tick] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen << box->text() << box->informativeText();
            if (box->checkBox()) {
                seen << box->checkBox()->text();
                box->checkBox()->setChecked(tick);
            }
            for (QAbstractButton* b : box->buttons()) {
                seen << b->text();
                // The click waits for another turn of the loop, so the remaining buttons are
                // recorded before the box closes.
                if (b->text() == button)
                    QTimer::singleShot(0, b, &QAbstractButton::click);
            }
        });
    };

    answer(QStringLiteral("Move to Applications"), true);
    MoveAlerts::Answer result = alerts.askToMove();
    EXPECT_TRUE(result.move);
    EXPECT_TRUE(result.dontAskAgain);
    EXPECT_EQ(seen,
        (QStringList{QStringLiteral("Move Tavik to Applications?"),
            QStringLiteral("Tavik works best from the Applications folder, where it can update itself and open at login."),
            QStringLiteral("Don't ask again"), QStringLiteral("Move to Applications"), QStringLiteral("Not Now")}));

    answer(QStringLiteral("Not Now"), false);
    result = alerts.askToMove();
    EXPECT_FALSE(result.move);
    EXPECT_FALSE(result.dontAskAgain);

    // The second alert added its texts as well, so the list is emptied for the indexes below to
    // count from the failure alert.
    seen.clear();
    answer(QStringLiteral("OK"), false);
    alerts.showMoveFailed(QStringLiteral("Disk full\n\nYou can drag Tavik into the Applications folder in the Finder."));
    ASSERT_GE(seen.size(), 3);
    EXPECT_EQ(seen[0], u"Tavik couldn't move itself");
    EXPECT_EQ(seen[1], u"Disk full\n\nYou can drag Tavik into the Applications folder in the Finder.");
    // Text, details and one button: the failure alert has no checkbox and no second choice.
    EXPECT_EQ(seen.size(), 3);
}
