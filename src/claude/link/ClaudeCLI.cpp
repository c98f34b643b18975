/*
 * Locates the `claude` executable, prepares an environment for it and runs it through CapturedRun.
 * run() passes a closure to a background thread, where runBlocking() calls locate(), builds the
 * child's environment and translates the outcome into Output or Failure. The remembered path is
 * the one piece of state that changes between calls; it is read and written under the lock, and
 * the host's data stays constant.
 */
#include "claude/link/ClaudeCLI.h"
#include "app/core/Background.h"

#include "app/core/Log.h"
#include "claude/link/CapturedRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThreadPool>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tavik {

namespace {

// Built on first use; the language makes that initialisation safe when several background runs log
// at once.
const Logger& log()
{
    static const Logger logger = makeLogger("claude-code");
    return logger;
}

QList<QByteArray> environmentEntries(const QProcessEnvironment& environment)
{
    QList<QByteArray> entries;
    for (const QString& entry : environment.toStringList())
        entries.append(entry.toLocal8Bit());
    return entries;
}

} // namespace

// A snapshot: later changes to the process's environment do not reach a ClaudeCLI made from it.
ClaudeCLI::Host ClaudeCLI::Host::current()
{
    return Host{QDir::homePath(), QProcessEnvironment::systemEnvironment()};
}

ClaudeCLI::ClaudeCLI(Host host) : host_(std::move(host)) {}

bool ClaudeCLI::isExecutableFile(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    struct stat st {};
    // stat() follows symbolic links, so a link to a regular file counts. The S_ISREG test keeps
    // out folders, whose execute bit would satisfy access().
    return !file.isEmpty() && ::stat(file.constData(), &st) == 0 && S_ISREG(st.st_mode)
        && ::access(file.constData(), X_OK) == 0;
}

std::optional<QString> ClaudeCLI::cachedExecutable() const
{
    std::lock_guard guard(lock_);
    return executable_;
}

// The order is the priority: locate() takes the first path that is an executable file.
QStringList ClaudeCLI::candidatePaths() const
{
    const QString home = host_.homeFolder;
    return {
        home + QStringLiteral("/.local/bin/claude"),
        home + QStringLiteral("/.claude/local/claude"),
        QStringLiteral("/opt/homebrew/bin/claude"),
        QStringLiteral("/usr/local/bin/claude"),
        home + QStringLiteral("/.npm-global/bin/claude"),
        home + QStringLiteral("/.bun/bin/claude"),
        home + QStringLiteral("/.volta/bin/claude"),
    };
}

std::optional<QString> ClaudeCLI::locate()
{
    // The remembered path is checked again on each call, so an executable that was removed or
    // moved leads to a new search instead of a failed launch.
    if (const std::optional<QString> cached = cachedExecutable(); cached && isExecutableFile(*cached))
        return cached;
    for (const QString& candidate : candidatePaths()) {
        if (isExecutableFile(candidate)) {
            std::lock_guard guard(lock_);
            executable_ = candidate;
            return candidate;
        }
    }
    // The shell comes last because it costs a child process. No lock is held while it runs, so
    // cachedExecutable() does not wait for it. A failed lookup is stored too, which clears an
    // outdated path; the next call then searches again.
    const std::optional<QString> found = loginShellLookup();
    std::lock_guard guard(lock_);
    executable_ = found;
    return found;
}

// Asks a login shell, which sees PATH entries that the user's profile adds. With the default host
// settings this can block for about 7 s: 3 s of time-out, then 2 s of grace after SIGTERM and 2 s
// after SIGKILL.
std::optional<QString> ClaudeCLI::loginShellLookup() const
{
    const QString shell = host_.environment.value(QStringLiteral("SHELL"), QStringLiteral("/bin/zsh"));
    CapturedRun child;
    child.program = QFile::encodeName(shell);
    child.arguments = {"-l", "-c", "command -v claude"};
    child.environment = environmentEntries(host_.environment);
    child.captureStandardError = false;
    const CapturedRun::Result result = child.run(host_.loginShellTimeout, host_.killGrace);
    if (result.outcome != CapturedRun::Outcome::Exited)
        return std::nullopt;
    const QString text = QString::fromUtf8(result.standardOutput).trimmed();
    // `command -v` prints a bare name or a definition for a function or alias, and a profile may
    // print text of its own. Only output that as a whole is the absolute path of an executable
    // file is accepted; the shell's exit status is not consulted.
    if (!text.startsWith(QLatin1Char('/')) || !isExecutableFile(text))
        return std::nullopt;
    return text;
}

QProcessEnvironment ClaudeCLI::childEnvironment() const
{
    QProcessEnvironment environment = host_.environment;
    environment.remove(QStringLiteral("CLAUDECODE"));
    // keys() returns a list of its own, so removing entries from the environment inside the loop
    // does not disturb the iteration.
    for (const QString& name : environment.keys())
        if (name.startsWith(QLatin1StringView("CLAUDE_CODE_")))
            environment.remove(name);
    const QString inherited = host_.environment.contains(QStringLiteral("PATH"))
        ? host_.environment.value(QStringLiteral("PATH"))
        : QStringLiteral("/usr/bin:/bin:/usr/sbin:/sbin");
    // The added folders go in front and so win over the inherited ones. With home /home/a and
    // PATH=/usr/bin the child gets /home/a/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin.
    environment.insert(QStringLiteral("PATH"),
        QStringList{host_.homeFolder + QStringLiteral("/.local/bin"), QStringLiteral("/opt/homebrew/bin"),
            QStringLiteral("/usr/local/bin"), inherited}
            .join(QLatin1Char(':')));
    return environment;
}

ClaudeCLI::Result ClaudeCLI::runBlocking(const QStringList& arguments, const Environment& environment, Duration timeout)
{
    const std::optional<QString> executable = locate();
    if (!executable)
        return Failure::notInstalled();
    // The caller's entries go in last, so they can replace PATH or set again a variable that
    // childEnvironment() removed.
    QProcessEnvironment childEnv = childEnvironment();
    for (const auto& [name, value] : environment)
        childEnv.insert(name, value);

    CapturedRun child;
    child.program = QFile::encodeName(*executable);
    for (const QString& argument : arguments)
        child.arguments.append(argument.toUtf8());
    child.environment = environmentEntries(childEnv);
    // The child starts in the home folder, whatever the app's own working folder is.
    child.workingFolder = QFile::encodeName(host_.homeFolder);
    const CapturedRun::Result result = child.run(timeout, host_.killGrace);
    switch (result.outcome) {
    // Covers every step up to the exec: a failed pipe, fork or change of folder arrives here with
    // its errno just as a failed exec does.
    case CapturedRun::Outcome::CouldNotStart:
        return Failure::couldNotStart(QStringLiteral("Couldn't launch %1: %2")
                .arg(*executable, QString::fromLocal8Bit(::strerror(result.launchError))));
    case CapturedRun::Outcome::TimedOut:
        log().error("claude %{public}s timed out", arguments.join(QLatin1Char(' ')));
        return Failure::timedOut();
    case CapturedRun::Outcome::Exited:
        break;
    }
    // A non-zero status is still an Output, so callers have to look at `status` themselves;
    // Failure is for runs that gave no complete result.
    return Output{result.status, result.standardOutput, QString::fromUtf8(result.standardError)};
}

namespace {


} // namespace

std::shared_ptr<ClaudeCLI> ClaudeCLI::keepAlive()
{
    // A runner on the stack (tests) must simply outlive its runs.
    std::shared_ptr<ClaudeCLI> self = weak_from_this().lock();
    // weak_from_this() is empty for an object that no shared_ptr owns. The aliasing constructor
    // then makes a pointer to this object that owns nothing and deletes nothing.
    return self ? self : std::shared_ptr<ClaudeCLI>(std::shared_ptr<ClaudeCLI>(), this);
}

void ClaudeCLI::run(const QStringList& arguments, const Environment& environment, Duration timeout, QObject* context,
    std::function<void(Result)> done)
{
    // Everything is captured by value because the work outlives this call and the caller's
    // references; `self` keeps a shared runner alive until the work is done.
    std::function<Result()> work = [self = keepAlive(), arguments, environment, timeout] {
        return self->runBlocking(arguments, environment, timeout);
    };
    inBackground<Result>(context, std::move(work), std::move(done));
}

void ClaudeCLI::locateInBackground(QObject* context, std::function<void(std::optional<QString>)> done)
{
    std::function<std::optional<QString>()> work = [self = keepAlive()] { return self->locate(); };
    inBackground<std::optional<QString>>(context, std::move(work), std::move(done));
}

QString describe(const ClaudeCLI::Failure& failure)
{
    switch (failure.kind) {
    case ClaudeCLI::Failure::Kind::CouldNotStart:
        return QStringLiteral("couldNotStart: ") + failure.description;
    case ClaudeCLI::Failure::Kind::NotInstalled:
        return QStringLiteral("notInstalled");
    case ClaudeCLI::Failure::Kind::TimedOut:
        return QStringLiteral("timedOut");
    }
    return {};
}

} // namespace tavik
