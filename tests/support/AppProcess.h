#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <memory>

namespace tavik::test {

class TempDir;

// The real tavik binary started by a test, with private HOME and XDG folders and its own
// socket path, its log read from standard error.
class AppProcess {
public:
    // The binary is $TAVIK_BINARY unless given.
    explicit AppProcess(const QString& folder, QString binary = {});
    ~AppProcess();

    QProcessEnvironment& environment() { return env_; }
    QString folder() const { return folder_; }
    QString socketPath() const { return folder_ + QStringLiteral("/notch.sock"); }

    bool start(const QStringList& arguments = {QStringLiteral("-MoveToApplicationsDeclined"), QStringLiteral("YES")});
    // Waits for a log line containing the text; true when it came.
    bool waitForLog(const QString& text, int timeoutMs = 15000);
    QStringList logLines();
    bool hasLogLine(const QString& text);
    void signal(int signo);
    // Waits for the process to end; false on time-out.
    bool waitForExit(int timeoutMs = 15000);
    int exitCode() const { return process_->exitCode(); }
    bool crashed() const { return process_->exitStatus() == QProcess::CrashExit; }
    qint64 pid() const { return process_->processId(); }

private:
    void readLog();

    QString folder_;
    QString binary_;
    QProcessEnvironment env_;
    std::unique_ptr<QProcess> process_;
    QStringList lines_;
    QByteArray partial_;
};

} // namespace tavik::test
