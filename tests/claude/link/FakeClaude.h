/*
 * Puts a shell script in the place of the `claude` program, so that tests can decide what a run
 * prints and returns and then see how it was called. The two sides share only the control folder:
 * setters write the answer files there, the script reads them at each run and appends to the log
 * that `calls()` reads back. Answers can therefore change between runs without a new `install()`.
 * All paths lie under one `TempDir`, which the object holds as a member.
 */
#pragma once

#include "TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTimer>

#include <functional>

#include "LoopWait.h"

namespace tavik::test {

// Writes an executable file.
inline void writeExecutable(const QString& path, const QByteArray& content)
{
    // The parent folders are made first because opening a file for writing does not create them.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

inline void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
}

inline QByteArray readFile(const QString& path)
{
    // A file that cannot be opened reads as empty, so `calls()` gives an empty list before the
    // script has first run.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A private home folder and, in it, a `claude` script that logs each call's arguments and
// answers with whatever the test put in its control folder.
class FakeClaude {
public:
    FakeClaude()
    {
        QDir().mkpath(home());
        QDir().mkpath(control());
    }

    QString home() const { return dir_.file(QStringLiteral("home")); }
    QString control() const { return dir_.file(QStringLiteral("control")); }
    QString file(const QString& name) const { return dir_.file(name); }
    QString defaultPath() const { return home() + QStringLiteral("/.local/bin/claude"); }

    void install(const QString& path = {})
    {
        // Only the latest path is remembered, so `uninstall()` removes the script installed last.
        path_ = path.isEmpty() ? defaultPath() : path;
        const QByteArray c = control().toUtf8();
        // The script joins a run's arguments with spaces into one log line: `claude plugin list`
        // is logged as `plugin list`. Without a status file, `cat` fails and the script exits with
        // 0.
        writeExecutable(path_,
            "#!/bin/sh\n"
            "printf '%s\\n' \"$*\" >> '" + c + "/calls'\n"
            "[ -f '" + c + "/stdout' ] && cat '" + c + "/stdout'\n"
            "[ -f '" + c + "/stderr' ] && cat '" + c + "/stderr' >&2\n"
            "exit \"$(cat '" + c + "/status' 2>/dev/null || echo 0)\"\n");
    }
    void uninstall() { QFile::remove(path_); }
    const QString& path() const { return path_; }

    void setStdout(const QByteArray& bytes) { writeFile(control() + QStringLiteral("/stdout"), bytes); }
    void setStderr(const QByteArray& bytes) { writeFile(control() + QStringLiteral("/stderr"), bytes); }
    void setStatus(int status) { writeFile(control() + QStringLiteral("/status"), QByteArray::number(status)); }

    QStringList calls() const
    {
        const QByteArray log = readFile(control() + QStringLiteral("/calls"));
        return QString::fromUtf8(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The app's environment as the runner sees it: this home, and a shell that cannot start,
    // so that no real login shell is asked.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("SHELL"), dir_.file(QStringLiteral("no-shell")));
        return env;
    }

private:
    TempDir dir_;
    QString path_;
};

} // namespace tavik::test
