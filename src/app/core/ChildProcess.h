#pragma once

class QProcess;

namespace tavik {

// The app blocks SIGTERM and SIGINT for its signalfd, and a child would inherit that mask.
// Every child must start with the default signal mask and dispositions, in a process group of
// its own so that a time-out can end it with everything it started.
void prepareChildProcess(QProcess& process);
// The same, for code that forks by itself: call in the child before exec. Async-signal-safe.
void resetSignalsInChild();

} // namespace tavik
