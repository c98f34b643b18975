/*
 * Readies a QProcess child between fork and exec: signals are unblocked and set to default, then
 * setpgid(0, 0) makes the child leader of a new process group.
 */
#include "ChildProcess.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace tavik {

void resetSignalsInChild()
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Exec resets handlers but keeps ignored signals ignored, hence the explicit defaults.
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD, SIGQUIT, SIGUSR1, SIGUSR2})
        signal(s, SIG_DFL);
}

void prepareChildProcess(QProcess& process)
{
    process.setChildProcessModifier([] {
        resetSignalsInChild();
        setpgid(0, 0);
    });
}

} // namespace tavik
