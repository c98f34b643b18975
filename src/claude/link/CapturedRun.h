#pragma once

#include "app/core/Scheduler.h"

#include <QByteArray>
#include <QList>

namespace tavik {

// One child run with its output captured and its life bounded. The child starts with the
// default signal mask, in a process group of its own, standard input on the null device. Both
// pipes are drained together, so a child that fills one cannot stall on the other. When the
// time-out passes before the child has exited and closed its output, the group gets SIGTERM,
// then SIGKILL after `grace`; reading stops one more `grace` later whatever still holds the
// pipes, so the run always ends.
struct CapturedRun {
    QByteArray program; // a path; run as it is, without a PATH search
    QList<QByteArray> arguments; // without the program itself
    QList<QByteArray> environment; // "NAME=value" entries
    QByteArray workingFolder; // empty: the caller's
    bool captureStandardError = true; // otherwise it goes to the null device

    enum class Outcome { Exited, CouldNotStart, TimedOut };
    struct Result {
        Outcome outcome = Outcome::CouldNotStart;
        int status = 0; // the exit status, or the number of the signal that ended the child
        int launchError = 0; // errno of a failed launch
        QByteArray standardOutput;
        QByteArray standardError;
    };

    // Blocks the calling thread until the run has ended.
    Result run(Duration timeout, Duration grace) const;
};

} // namespace tavik
