/*
 * Runs the application as a child process inside a folder of the test's own and collects what it
 * prints as lines. The constructor prepares the environment and start() creates the process, so
 * start() has to come before the calls that read, signal or wait. Output is pulled in whenever a
 * caller asks for it or waits, with no event loop needed.
 */
#include "AppProcess.h"

#include <QDeadlineTimer>
#include <QDir>

#include <csignal>

namespace tavik::test {

AppProcess::AppProcess(const QString& folder, QString binary)
    : folder_(folder), binary_(binary.isEmpty() ? qEnvironmentVariable("TAVIK_BINARY") : std::move(binary))
{
    env_ = QProcessEnvironment::systemEnvironment();
    for (const char* sub : {"home", "data", "config", "cache", "runtime"})
        QDir().mkpath(folder_ + u'/' + QString::fromLatin1(sub));
    // The XDG rules want the runtime directory open to its owner alone, that is mode 0700.
    QFile::setPermissions(folder_ + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env_.insert(QStringLiteral("HOME"), folder_ + QStringLiteral("/home"));
    env_.insert(QStringLiteral("XDG_DATA_HOME"), folder_ + QStringLiteral("/data"));
    env_.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_ + QStringLiteral("/config"));
    env_.insert(QStringLiteral("XDG_CACHE_HOME"), folder_ + QStringLiteral("/cache"));
    env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_ + QStringLiteral("/runtime"));
    env_.insert(QStringLiteral("NOTCH_SOCKET"), socketPath());
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A fixed pattern keeps log lines in one form, whatever pattern the caller's environment has
    // set.
    env_.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category} %{type}: %{message}"));
    env_.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.orvatesk.tavik.*.debug=true"));
    env_.remove(QStringLiteral("XCTestConfigurationFilePath"));
}

AppProcess::~AppProcess()
{
    // The process is null if start() was never called.
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

bool AppProcess::start(const QStringList& arguments)
{
    process_ = std::make_unique<QProcess>();
    process_->setProcessEnvironment(env_);
    // Qt's log messages normally go to stderr; merging the channels lets readAll() return them
    // together with stdout.
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start(binary_, arguments);
    return process_->waitForStarted(10000);
}

void AppProcess::readLog()
{
    // A read can end in the middle of a line or of a UTF-8 character, so bytes wait here until
    // their newline comes. From "ab\ncd", "ab" becomes a line and "cd" stays.
    partial_ += process_->readAll();
    qsizetype nl;
    while ((nl = partial_.indexOf('\n')) >= 0) {
        lines_ << QString::fromUtf8(partial_.left(nl));
        partial_.remove(0, nl + 1);
    }
}

QStringList AppProcess::logLines()
{
    readLog();
    return lines_;
}

// Searches everything collected so far, so a line printed before the call matches too.
bool AppProcess::hasLogLine(const QString& text)
{
    readLog();
    for (const QString& l : lines_)
        if (l.contains(text))
            return true;
    return false;
}

bool AppProcess::waitForLog(const QString& text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!hasLogLine(text)) {
        // The last look picks up output that arrived between the previous check and the process's
        // exit or the deadline.
        if (deadline.hasExpired() || process_->state() == QProcess::NotRunning)
            return hasLogLine(text);
        process_->waitForReadyRead(50);
    }
    return true;
}

void AppProcess::signal(int signo)
{
    // processId() is 0 when nothing runs, and kill() with pid 0 would signal the test's own
    // process group.
    if (process_->processId() > 0)
        ::kill(pid_t(process_->processId()), signo);
}

bool AppProcess::waitForExit(int timeoutMs)
{
    const bool done = process_->waitForFinished(timeoutMs);
    // Reads after the wait whether or not the process ended, so its last lines are there to check.
    readLog();
    return done;
}

} // namespace tavik::test
