/*
 * Offers to move the app's install folder into an Applications folder and, if accepted, starts the
 * moved copy. offerIfNeeded finds the folder, checks the stored refusal and the present location,
 * asks, and then calls move and relaunch. move copies the tree under a temporary name beside the
 * destination, renames it into place and only then trashes the source. The relaunch shell waits on
 * a pipe whose write end this process holds, so the new copy starts after this one ends.
 */
#include "MoveToApplications.h"

#include "app/core/Log.h"
#include "app/core/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace tavik::MoveToApplications {

namespace {

// $0 is the destination folder. read returns on a line or at end of file, which comes when the
// last write end of the pipe closes; exec then turns the shell into the app.
const char kRelaunchScript[] = "read -r line <&3; exec 3<&-; exec \"$0/bin/tavik\"";

QString quoted(const QByteArray& path)
{
    return u'\u201c' + QFile::decodeName(path) + u'\u201d';
}

MoveError systemError(const QString& what, const QByteArray& path, int error)
{
    // One arg() call fills both places, so a path that itself contains "%2" stays as it is.
    return {what.arg(quoted(path), QString::fromLocal8Bit(strerror(error)))};
}

// The path standardised and, where it exists, with its symbolic links resolved.
QString resolved(const QString& path)
{
    const QString clean = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    return canonical.isEmpty() ? clean : canonical;
}

// The slash makes a prefix test stop at a folder boundary: "/opt/" doesn't match "/opt2/app/", but
// "/opt" would.
QString withSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

std::optional<MoveError> copyEntry(const QByteArray& from, const QByteArray& to);

// Gathers the names and closes the folder before copyEntry recurses, so a deep tree doesn't hold
// one descriptor per level. An error leaves the partial copy for move to remove.
std::optional<MoveError> copyContents(const QByteArray& fromDir, const QByteArray& toDir)
{
    DIR* dir = opendir(fromDir.constData());
    if (!dir)
        return systemError(QStringLiteral("Couldn't read %1: %2"), fromDir, errno);
    QList<QByteArray> names;
    // readdir returns null both at the end and on failure; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    while (dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names << QByteArray(entry->d_name);
    }
    const int readError = errno;
    closedir(dir);
    if (readError)
        return systemError(QStringLiteral("Couldn't read %1: %2"), fromDir, readError);
    for (const QByteArray& name : names)
        if (auto error = copyEntry(fromDir + '/' + name, toDir + '/' + name))
            return error;
    return std::nullopt;
}

std::optional<MoveError> copyFile(const QByteArray& from, const QByteArray& to, const struct stat& st)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return systemError(QStringLiteral("Couldn't read %1: %2"), from, errno);
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        return systemError(QStringLiteral("Couldn't create %1: %2"), to, e);
    }
    std::optional<MoveError> error;
    bool plainCopy = false;
    // copy_file_range with null offsets advances the descriptors' own positions, so the fallback
    // to read and write carries on where it stopped. A result of 0 marks the end of the source.
    for (;;) {
        ssize_t n = 0;
        if (!plainCopy) {
            n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
            if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                plainCopy = true;
                continue;
            }
        } else {
            char buffer[64 * 1024];
            n = ::read(in, buffer, sizeof buffer);
            // write may take less than offered: if 40000 of 65536 bytes go out, the next turn
            // offers the other 25536. An interrupted write adds 0 and is repeated.
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w = ::write(out, buffer + done, size_t(n - done));
                if (w < 0 && errno != EINTR) {
                    n = -1;
                    break;
                }
                done += std::max<ssize_t>(w, 0);
            }
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = systemError(QStringLiteral("Couldn't copy %1: %2"), from, errno);
        if (n <= 0)
            break;
    }
    // Set after the data, since writing can clear set-user-ID bits. The mask drops the file type:
    // 0100755 becomes 0755.
    if (!error && ::fchmod(out, st.st_mode & 07777) != 0)
        error = systemError(QStringLiteral("Couldn't set the permissions of %1: %2"), to, errno);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out, times);
    if (::close(out) != 0 && !error)
        error = systemError(QStringLiteral("Couldn't write %1: %2"), to, errno);
    ::close(in);
    return error;
}

// lstat looks at the entry itself, so a symbolic link is copied as a link and not followed.
// Sockets, pipes and devices end the copy with an error.
std::optional<MoveError> copyEntry(const QByteArray& from, const QByteArray& to)
{
    struct stat st{};
    if (::lstat(from.constData(), &st) != 0)
        return systemError(QStringLiteral("Couldn't read %1: %2"), from, errno);
    if (S_ISREG(st.st_mode))
        return copyFile(from, to, st);
    if (S_ISLNK(st.st_mode)) {
        // One byte more than the reported length: for 10 the buffer holds 11, and a result of 11
        // means the target has grown and may be cut off.
        QByteArray target(qsizetype(st.st_size) + 1, '\0');
        const ssize_t n = ::readlink(from.constData(), target.data(), size_t(target.size()));
        if (n < 0 || n >= target.size())
            return systemError(QStringLiteral("Couldn't read the link %1: %2"), from, n < 0 ? errno : ENAMETOOLONG);
        target.truncate(n);
        if (::symlink(target.constData(), to.constData()) != 0)
            return systemError(QStringLiteral("Couldn't create the link %1: %2"), to, errno);
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) {
        // The final mode waits until the contents are in, because an ordinary user couldn't fill a
        // folder with mode 0555. The times come last, as each new entry changes them.
        if (::mkdir(to.constData(), 0700) != 0)
            return systemError(QStringLiteral("Couldn't create %1: %2"), to, errno);
        if (auto error = copyContents(from, to))
            return error;
        ::chmod(to.constData(), st.st_mode & 07777);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, to.constData(), times, 0);
        return std::nullopt;
    }
    return MoveError{QStringLiteral("%1 is neither a file, a folder nor a link, so it can't be copied").arg(quoted(from))};
}

void removeTree(const QByteArray& path)
{
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode))
        QDir(QFile::decodeName(path)).removeRecursively();
    else
        ::unlink(path.constData());
}

// A name in the folder that nothing uses at this moment.
std::optional<QByteArray> unusedName(const QByteArray& folder, const QByteArray& stem)
{
    // mkdtemp replaces the X's in place and creates the folder, which shows that the name was
    // free; rmdir then gives it up for the rename.
    QByteArray path = folder + "/." + stem + "-XXXXXX";
    if (!mkdtemp(path.data()))
        return std::nullopt;
    ::rmdir(path.constData());
    return path;
}

bool exchange(const QByteArray& a, const QByteArray& b)
{
    return renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0;
}

} // namespace

std::optional<QString> moveToTrash(const QString& path)
{
    // Qt creates the Trash but not the data folder above it, and when it cannot set the Trash
    // up it renames into "files/" under the working folder and reports success.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(data + QStringLiteral("/Trash/files"));
    QDir().mkpath(data + QStringLiteral("/Trash/info"));
    QFile file(path);
    if (file.moveToTrash()) {
        // After success fileName() is the new place. A relative one is the case described above:
        // the item is renamed back, and the two helper folders go only if they are empty.
        if (QFileInfo(file.fileName()).isAbsolute())
            return std::nullopt;
        const QString name = QFileInfo(file.fileName()).fileName();
        ::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData());
        QFile::remove(QStringLiteral("info/%1.trashinfo").arg(name));
        QDir().rmdir(QStringLiteral("info"));
        QDir().rmdir(QStringLiteral("files"));
        return QStringLiteral("Couldn't move \u201c%1\u201d to the Trash: there is no Trash for it").arg(path);
    }
    const QString reason = file.errorString();
    return QStringLiteral("Couldn't move \u201c%1\u201d to the Trash%2").arg(path, reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
}

// Takes the folder above "bin": "/opt/tavik/bin/tavik" gives "/opt/tavik". An executable outside a
// "bin" folder, or directly in "/bin", gives nothing, and no move is offered.
std::optional<QString> installFolder(const QString& executable)
{
    if (executable.isEmpty())
        return std::nullopt;
    const QFileInfo bin(QFileInfo(executable).absolutePath());
    if (bin.fileName() != QLatin1String("bin"))
        return std::nullopt;
    const QString folder = bin.absolutePath();
    if (folder == QLatin1String("/"))
        return std::nullopt;
    return folder;
}

QString originalURL(const QString& bundle)
{
    return bundle;
}

QStringList applicationFolders(const QString& home)
{
    return {QStringLiteral("/usr"), QStringLiteral("/usr/local"), QStringLiteral("/opt"), QDir(home).filePath(QStringLiteral("Applications"))};
}

bool isInside(const QString& bundle, const QStringList& folders)
{
    // The bundle may be a prefix itself (installed to /usr): that counts as inside.
    const QString path = withSlash(resolved(bundle));
    for (const QString& folder : folders)
        if (path.startsWith(withSlash(resolved(folder))))
            return true;
    return false;
}

// Each failure after the temporary folder is made removes it again. errno is saved first, because
// removeTree can overwrite it.
std::optional<MoveError> move(const QString& bundle, const QString& destination, const Trash& trash)
{
    const QString destinationFolder = QFileInfo(destination).absolutePath();
    // A destination inside the bundle would make the copy take in itself.
    if (isInside(destinationFolder, {bundle}))
        return MoveError{QStringLiteral("\u201c%1\u201d lies inside the app itself").arg(destinationFolder)};

    const QByteArray from = QFile::encodeName(bundle);
    const QByteArray to = QFile::encodeName(destination);
    const QByteArray folder = QFile::encodeName(destinationFolder);
    const QByteArray name = QFile::encodeName(QFileInfo(destination).fileName());

    struct stat st{};
    if (::lstat(from.constData(), &st) != 0)
        return systemError(QStringLiteral("Couldn't read %1: %2"), from, errno);
    if (!S_ISDIR(st.st_mode))
        return MoveError{QStringLiteral("%1 isn't a folder").arg(quoted(from))};

    // The copy is made beside the destination, so that it can take the destination's place in
    // one rename on the same file system.
    QByteArray copy = folder + "/." + name + ".moving-XXXXXX";
    // mkdtemp creates the folder with mode 0700, so other users can't enter it while it fills; the
    // bundle's own mode is applied after the copy.
    if (!mkdtemp(copy.data()))
        return systemError(QStringLiteral("Couldn't create a folder in %1: %2"), folder, errno);
    if (auto error = copyContents(from, copy)) {
        removeTree(copy);
        return error;
    }
    ::chmod(copy.constData(), st.st_mode & 07777);

    struct stat existing{};
    if (::lstat(to.constData(), &existing) == 0) {
        QByteArray replaced; // where the replaced copy lies afterwards
        // After a successful exchange the new app is at the destination and the old one lies under
        // the name in copy.
        bool exchanged = exchange(copy, to);
        if (exchanged) {
            replaced = copy;
        } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
            // No exchange on this file system: move the old copy aside, then the new one in.
            const auto aside = unusedName(folder, name + ".replaced");
            if (!aside || ::rename(to.constData(), aside->constData()) != 0) {
                const int e = errno;
                removeTree(copy);
                return systemError(QStringLiteral("Couldn't replace %1: %2"), to, e);
            }
            if (::rename(copy.constData(), to.constData()) != 0) {
                const int e = errno;
                ::rename(aside->constData(), to.constData());
                removeTree(copy);
                return systemError(QStringLiteral("Couldn't replace %1: %2"), to, e);
            }
            replaced = *aside;
        } else {
            const int e = errno;
            removeTree(copy);
            return systemError(QStringLiteral("Couldn't replace %1: %2"), to, e);
        }
        if (auto reason = trash(QFile::decodeName(replaced))) {
            // Put the old copy back and drop the new one.
            if (exchanged) {
                exchange(copy, to);
            } else {
                ::rename(to.constData(), copy.constData());
                ::rename(replaced.constData(), to.constData());
            }
            removeTree(copy);
            return MoveError{*reason};
        }
    } else if (errno != ENOENT) {
        const int e = errno;
        removeTree(copy);
        return systemError(QStringLiteral("Couldn't look at %1: %2"), to, e);
    } else {
        // RENAME_NOREPLACE fails if something has appeared at the destination since the lstat.
        // Where the flag isn't supported plain rename takes over, which can replace an empty
        // folder but not a filled one.
        int moved = renameat2(AT_FDCWD, copy.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS))
            moved = ::rename(copy.constData(), to.constData());
        if (moved != 0) {
            const int e = errno;
            removeTree(copy);
            return systemError(QStringLiteral("Couldn't move the copy to %1: %2"), to, e);
        }
    }

    // The old bundle's trashing does not decide the move: the copy is in place.
    (void)trash(bundle);
    return std::nullopt;
}

RelaunchCommand relaunchCommand(const QString& destination)
{
    // The path is an argument after the script, so the shell takes it as $0 and spaces or quotes
    // in it need no escaping.
    return {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(kRelaunchScript), destination}};
}

// Returns the waiting shell's process id and the pipe's write end, which the caller then owns.
// Closing that descriptor, or writing a line to it, lets the shell go on.
std::optional<RelaunchProcess> startRelaunchCommand(const QString& destination)
{
    int fds[2];
    // Close-on-exec keeps the write end out of the shell, whose read would otherwise never see the
    // end of the pipe.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    // The read end becomes the child's descriptor 3; dup2 onto itself would keep close-on-exec.
    if (fds[0] == 3) {
        const int moved = fcntl(fds[0], F_DUPFD_CLOEXEC, 4);
        ::close(fds[0]);
        fds[0] = moved;
    }
    if (fds[0] < 0) {
        ::close(fds[1]);
        return std::nullopt;
    }

    const RelaunchCommand command = relaunchCommand(destination);
    QList<QByteArray> args{QFile::encodeName(command.program)};
    for (const QString& a : command.arguments)
        args << a.toLocal8Bit();
    // These pointers lead into the byte arrays of args, which must stay unchanged until
    // posix_spawn returns.
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child runs these in order: the pipe reaches descriptor 3 before 0 is reopened, so it
    // survives even when its read end was descriptor 0.
    posix_spawn_file_actions_adddup2(&actions, fds[0], 3);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Blocked and ignored signals are inherited through exec, so the child starts with none
    // blocked and default handling.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // A session of its own: it outlives this process and its terminal.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int result = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (result != 0) {
        ::close(fds[1]);
        return std::nullopt;
    }
    return RelaunchProcess{pid, fds[1]};
}

void relaunch(const QString& destination)
{
    // The release descriptor stays open, unused, until this process ends; a failure to start
    // the shell is ignored.
    (void)startRelaunchCommand(destination);
    // quit() has no effect before the event loop runs, so it is queued for the loop to carry out.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

bool offerIfNeeded(UserDefaults& defaults)
{
    static DialogMoveAlerts alerts;
    Environment environment;
    environment.bundle = installFolder(QCoreApplication::applicationFilePath());
    environment.home = QDir::homePath();
    environment.alerts = &alerts;
    environment.relaunch = relaunch;
    return offerIfNeeded(defaults, environment);
}

// Returns true only after a completed move and the call of relaunch.
bool offerIfNeeded(UserDefaults& defaults, const Environment& environment)
{
    std::optional<QString> overrideFolder;
    // A stored folder replaces the standard list in the location test and is also the destination.
    // A relative path counts from the working folder.
    if (const auto path = defaults.stringForKey(kApplicationsFolderKey))
        overrideFolder = QDir::cleanPath(QDir::current().absoluteFilePath(*path));
    const QStringList folders = overrideFolder ? QStringList{*overrideFolder} : applicationFolders(environment.home);
    if (!environment.bundle)
        return false;
    const QString bundle = originalURL(*environment.bundle);
    if (defaults.boolForKey(kDeclinedKey))
        return false;
    if (isInside(bundle, folders))
        return false;

    const MoveAlerts::Answer answer = environment.alerts->askToMove();
    // Stored before the button is looked at, so the tick holds with either answer, even if the
    // move then fails.
    if (answer.dontAskAgain)
        defaults.setBool(kDeclinedKey, true);
    if (!answer.move)
        return false;

    // Never a system prefix: the app is not run as root. The home folder's "Applications" may
    // not exist yet.
    QString folder;
    if (overrideFolder) {
        folder = *overrideFolder;
    } else {
        folder = QDir(environment.home).filePath(QStringLiteral("Applications"));
        QDir().mkpath(folder);
    }
    // Keeps the folder's name: "/home/u/Downloads/tavik" goes to "/home/u/Applications/tavik".
    // cleanPath drops a trailing slash, which would make fileName() empty.
    const QString destination = QDir(folder).filePath(QFileInfo(QDir::cleanPath(bundle)).fileName());
    if (const auto error = move(bundle, destination, environment.trash)) {
        SharedLoggers::app().error("Couldn't move to %{public}s: %{public}s", destination, error->description);
        environment.alerts->showMoveFailed(
            error->description + QStringLiteral("\n\n") + QStringLiteral("You can drag Tavik into the Applications folder in the Finder."));
        return false;
    }
    environment.relaunch(destination);
    return true;
}

} // namespace tavik::MoveToApplications
