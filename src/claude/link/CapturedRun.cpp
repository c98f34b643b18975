/*
 * Starts one child process, collects its output and turns the way it ended into a Result. The
 * thread that calls run() does everything: it makes the pipes, forks, waits to hear whether the
 * exec worked, then loops in poll() until both pipes are closed and the child has exited, or the
 * deadlines run out. Early returns lean on Descriptor to close what was opened so far. The child
 * stays unreaped through the whole loop, because the signals go to the group named by its pid.
 */
#include "claude/link/CapturedRun.h"

#include "app/core/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace tavik {

namespace {

// Owns one descriptor and closes it when the scope ends. It cannot be copied, so two owners never
// close the same number; -1 means nothing is held, which run() also uses as the sign that a pipe
// is finished.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    void reset(int f = -1)
    {
        if (fd >= 0)
            ::close(fd);
        fd = f;
    }
};

// Builds the null-terminated array that execve() takes. The pointers lead into the byte arrays
// themselves, so those must stay alive and unchanged until the exec. With `first` "/bin/ls" and
// strings {"-l"} the result is "/bin/ls", "-l", nullptr.
std::vector<char*> pointers(const QList<QByteArray>& strings, const QByteArray* first = nullptr)
{
    std::vector<char*> out;
    if (first)
        out.push_back(const_cast<char*>(first->constData()));
    for (const QByteArray& s : strings)
        out.push_back(const_cast<char*>(s.constData()));
    out.push_back(nullptr);
    return out;
}

// Gives -1 both when the system call is not known at build time and when the kernel refuses it;
// run() then falls back to looking for the exit at intervals.
int pidfdOpen(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

// Milliseconds until `deadline` for poll(), at least 0.
int msUntil(MonoTime deadline)
{
    // The cast drops the fraction, so 1 is added to keep poll() from waking just before the
    // deadline: 1500.7 ms left gives 1501. The cap of 60000 keeps the value within an int; a
    // longer wait simply takes more rounds of the loop.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - bootTimeNow()).count();
    return left <= 0 ? 0 : int(std::min<long long>(left + 1, 60000));
}

// Appends what can be read now; false at end of input or on an error.
bool drain(int fd, QByteArray& into)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, n);
            // A short read means the pipe is empty for now, and poll() reports whatever comes
            // later. A full buffer may have more behind it, so the loop reads again, which needs a
            // non-blocking descriptor so as not to hang.
            if (size_t(n) < sizeof buffer)
                return true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false;
    }
}

} // namespace

CapturedRun::Result CapturedRun::run(Duration timeout, Duration grace) const
{
    Result result;
    // The third pipe, `launch`, carries only the errno of a failed start. Being close-on-exec, it
    // closes by itself when the exec succeeds.
    int out[2], err[2], launch[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        result.launchError = errno;
        return result;
    }
    Descriptor outRead(out[0]), outWrite(out[1]);
    if (::pipe2(err, O_CLOEXEC) != 0) {
        result.launchError = errno;
        return result;
    }
    Descriptor errRead(err[0]), errWrite(err[1]);
    if (::pipe2(launch, O_CLOEXEC) != 0) {
        result.launchError = errno;
        return result;
    }
    Descriptor launchRead(launch[0]), launchWrite(launch[1]);
    Descriptor null(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (null.fd < 0) {
        result.launchError = errno;
        return result;
    }

    // Everything the child touches is ready before the fork: after it only async-signal-safe
    // calls are allowed.
    std::vector<char*> argv = pointers(arguments, &program);
    std::vector<char*> envp = pointers(environment);
    const int stderrTarget = captureStandardError ? errWrite.fd : null.fd;
    const char* folder = workingFolder.isEmpty() ? nullptr : workingFolder.constData();

    const MonoTime started = bootTimeNow();
    const pid_t pid = ::fork();
    if (pid < 0) {
        result.launchError = errno;
        return result;
    }
    if (pid == 0) {
        resetSignalsInChild();
        ::setpgid(0, 0);
        int error = 0;
        // The copies made by dup2() on 0, 1 and 2 stay open across the exec, while the
        // close-on-exec originals disappear with it.
        if (::dup2(null.fd, 0) < 0 || ::dup2(outWrite.fd, 1) < 0 || ::dup2(stderrTarget, 2) < 0)
            error = errno;
        else if (folder && ::chdir(folder) != 0)
            error = errno;
        else {
            ::execve(argv[0], argv.data(), envp.data());
            // Reached only when execve() failed, since on success it does not return.
            error = errno;
        }
        [[maybe_unused]] ssize_t ignored = ::write(launchWrite.fd, &error, sizeof error);
        ::_exit(127);
    }
    // Set from both sides, so the group exists before anyone signals it.
    ::setpgid(pid, pid);
    // The parent has to give up its own write ends. With them open, the read of the launch pipe
    // below would not end after a successful exec, and the output pipes would never reach their
    // end.
    outWrite.reset();
    errWrite.reset();
    launchWrite.reset();
    null.reset();

    int launchError = 0;
    ssize_t n;
    do
        n = ::read(launchRead.fd, &launchError, sizeof launchError);
    while (n < 0 && errno == EINTR);
    // A whole int means the child could not be set up or started. End of input, n == 0, means the
    // exec went through. In the failed case the child is reaped here, and the outcome keeps its
    // default, CouldNotStart.
    if (n == ssize_t(sizeof launchError)) {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        result.launchError = launchError;
        return result;
    }

    ::fcntl(outRead.fd, F_SETFL, O_NONBLOCK);
    ::fcntl(errRead.fd, F_SETFL, O_NONBLOCK);
    if (!captureStandardError)
        errRead.reset();
    // The child is reaped only at the very end: until then its pid, and so its group id, cannot
    // be taken by another process.
    Descriptor exitWatch(pidfdOpen(pid));
    bool exited = false;
    auto hasExited = [&] {
        if (!exited) {
            // WNOWAIT leaves the child a zombie, so its pid stays reserved. With WNOHANG the call
            // also returns 0 when nothing has ended yet; `info` starts zeroed so that si_pid tells
            // the two apart.
            siginfo_t info{};
            exited = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
        }
        return exited;
    };

    enum class Phase { Running, Terminating, Killed };
    Phase phase = Phase::Running;
    // A time-out beyond a year is no bound anyone waits for, and would overflow the clock.
    const Duration bound = std::clamp(timeout, Duration::zero(), Duration(std::chrono::hours(24 * 365)));
    MonoTime deadline = started + bound;
    for (;;) {
        if (outRead.fd < 0 && errRead.fd < 0 && hasExited())
            break;
        // Each deadline that passes moves the phase one step. With a time-out of 10 s and a grace
        // of 2 s, SIGTERM goes out at 10 s, SIGKILL at about 12 s, and the loop gives up at about
        // 14 s.
        if (bootTimeNow() >= deadline) {
            if (phase == Phase::Running) {
                ::kill(-pid, SIGTERM);
                phase = Phase::Terminating;
            } else if (phase == Phase::Terminating) {
                ::kill(-pid, SIGKILL);
                phase = Phase::Killed;
            } else {
                break; // something outside the group still holds the pipes
            }
            deadline = bootTimeNow() + grace;
            continue;
        }
        pollfd fds[3];
        nfds_t count = 0;
        if (outRead.fd >= 0)
            fds[count++] = {outRead.fd, POLLIN, 0};
        if (errRead.fd >= 0)
            fds[count++] = {errRead.fd, POLLIN, 0};
        // An exited child's pidfd stays readable, so it is left out once the exit is known;
        // otherwise poll() would return at once, again and again, while a descendant still holds a
        // pipe.
        const bool watchExit = !exited && exitWatch.fd >= 0;
        if (watchExit)
            fds[count++] = {exitWatch.fd, POLLIN, 0};
        // Without a pidfd the exit is looked at every 50 ms once the pipes have closed.
        int wait = msUntil(deadline);
        if (!exited && exitWatch.fd < 0 && outRead.fd < 0 && errRead.fd < 0)
            wait = std::min(wait, 50);
        const int ready = ::poll(fds, count, wait);
        if (ready < 0 && errno != EINTR)
            break;
        // After an interrupted poll() `ready` is -1 and `revents` means nothing, so no entry is
        // looked at and the loop goes round again.
        for (nfds_t i = 0; ready > 0 && i < count; ++i) {
            if (!fds[i].revents)
                continue;
            if (fds[i].fd == outRead.fd) {
                if (!drain(outRead.fd, result.standardOutput))
                    outRead.reset();
            } else if (fds[i].fd == errRead.fd) {
                if (!drain(errRead.fd, result.standardError))
                    errRead.reset();
            } else {
                exited = true;
            }
        }
    }

    // False when the loop gave up after SIGKILL or when poll() failed. The group is then killed,
    // so that the waitpid() below has an end to wait for.
    const bool finished = outRead.fd < 0 && errRead.fd < 0 && hasExited();
    if (!finished) {
        ::kill(-pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that ends neatly after SIGTERM still counts as timed out, and its partial output is
    // dropped so that no caller takes it for a complete answer.
    if (phase != Phase::Running || !finished) {
        result.outcome = Outcome::TimedOut;
        result.standardOutput.clear();
        result.standardError.clear();
        return result;
    }
    result.outcome = Outcome::Exited;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : status;
    return result;
}

} // namespace tavik
