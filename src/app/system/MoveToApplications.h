#pragma once

#include "MoveAlerts.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tavik {

class UserDefaults;

// The offer, at every launch, to move the app into an Applications folder. The app bundle is
// its install folder (the folder holding bin/tavik and share/tavik); the Applications folders
// are the system install prefixes and ~/Applications. Main thread only; no state of its own
// beyond the user-defaults key it writes.
namespace MoveToApplications {

inline const QString kApplicationsFolderKey = QStringLiteral("ApplicationsFolder");
inline const QString kDeclinedKey = QStringLiteral("MoveToApplicationsDeclined");

struct MoveError {
    QString description; // a sentence for the user and the log
    bool operator==(const MoveError&) const = default;
};

// Moves a file or folder to the Trash; the reason when it could not.
using Trash = std::function<std::optional<QString>(const QString& path)>;
// The freedesktop Trash.
std::optional<QString> moveToTrash(const QString& path);

// What the offer works with, so that tests give their own.
struct Environment {
    std::optional<QString> bundle; // none when the app does not run from an install folder
    QString home;
    MoveAlerts* alerts = nullptr;
    Trash trash = moveToTrash;
    // Starts the new copy once this process has ended, and asks the app to quit.
    std::function<void(const QString& destination)> relaunch;
};

// Runs the offer for the running app with the real alerts. True when the app has moved,
// started its relaunch and asked to quit: start-up must then stop.
bool offerIfNeeded(UserDefaults& defaults);
bool offerIfNeeded(UserDefaults& defaults, const Environment& environment);

// The install folder of an executable: the folder above its "bin" folder.
std::optional<QString> installFolder(const QString& executable);
// Where the bundle was really launched from: the bundle itself, as Linux moves no app aside.
QString originalURL(const QString& bundle);
// "/usr", "/usr/local", "/opt" and the home folder's "Applications".
QStringList applicationFolders(const QString& home);
// Whether the bundle lies in one of the folders (at any depth, or is the folder itself), after
// both are standardised and their symbolic links resolved.
bool isInside(const QString& bundle, const QStringList& folders);

// Copies the bundle to a temporary folder beside the destination, puts the copy in the
// destination's place in one step, trashes the copy it replaced and then the bundle. On any
// failure before the bundle is trashed, the temporary copy is removed and everything else is as
// it was. Returns the error of the step that failed.
std::optional<MoveError> move(const QString& bundle, const QString& destination, const Trash& trash = moveToTrash);

struct RelaunchCommand {
    QString program;
    QStringList arguments;
    bool operator==(const RelaunchCommand&) const = default;
};
// A shell that waits until descriptor 3 reaches end of file (this process has ended and with
// it the pipe's only writer), then runs the app at the destination, which it gets as $0.
RelaunchCommand relaunchCommand(const QString& destination);

struct RelaunchProcess {
    qint64 pid = 0;
    int releaseFd = -1; // closing it (or ending this process) starts the new copy
};
// Starts the relaunch command in a session of its own with the default signal mask and
// dispositions.
std::optional<RelaunchProcess> startRelaunchCommand(const QString& destination);
// Starts the relaunch command, keeping its release descriptor open until this process ends,
// and asks the application to quit.
void relaunch(const QString& destination);

} // namespace MoveToApplications
} // namespace tavik
