#pragma once

#include "app/core/Scheduler.h"

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace tavik {

// Finds Claude Code's `claude` executable and runs it. The app keeps one for its life and shares
// it (make it with std::make_shared: a run in flight keeps it alive); runs may overlap and share
// nothing but the cached location.
class ClaudeCLI final : public std::enable_shared_from_this<ClaudeCLI> {
public:
    struct Output {
        int status = 0; // the exit status, or the signal that ended the child
        QByteArray standardOutput;
        QString standardError; // UTF-8 with invalid sequences replaced
        friend bool operator==(const Output&, const Output&) = default;
    };

    struct Failure {
        enum class Kind { CouldNotStart, NotInstalled, TimedOut };
        Kind kind = Kind::NotInstalled;
        QString description; // the launch error, for CouldNotStart

        static Failure couldNotStart(QString text) { return {Kind::CouldNotStart, std::move(text)}; }
        static Failure notInstalled() { return {Kind::NotInstalled, {}}; }
        static Failure timedOut() { return {Kind::TimedOut, {}}; }
        friend bool operator==(const Failure&, const Failure&) = default;
    };

    using Result = std::variant<Output, Failure>;
    using Environment = std::map<QString, QString>;

    // What the runner takes from the app's own process; tests give their own.
    struct Host {
        QString homeFolder;
        QProcessEnvironment environment;
        Duration loginShellTimeout = std::chrono::seconds(3);
        // How long a child that ignores SIGTERM gets before SIGKILL.
        Duration killGrace = std::chrono::seconds(2);

        static Host current();
    };

    explicit ClaudeCLI(Host host = Host::current());
    ClaudeCLI(const ClaudeCLI&) = delete;
    ClaudeCLI& operator=(const ClaudeCLI&) = delete;

    // The executable's path, or nothing. May block for the login-shell lookup: call it off the
    // main thread. Safe from any thread.
    std::optional<QString> locate();

    // Blocks until the child has ended or the time-out has acted.
    Result runBlocking(const QStringList& arguments, const Environment& environment, Duration timeout);

    // Runs on a background thread and hands the result to `done` on the main thread; nothing is
    // delivered once `context` (a main-thread object) is gone. The time-out is the only bound.
    void run(const QStringList& arguments, const Environment& environment, Duration timeout, QObject* context,
        std::function<void(Result)> done);
    // locate() on a background thread, answered the same way.
    void locateInBackground(QObject* context, std::function<void(std::optional<QString>)> done);

    QStringList candidatePaths() const;
    std::optional<QString> loginShellLookup() const;
    QProcessEnvironment childEnvironment() const;

    const Host& host() const { return host_; }
    std::optional<QString> cachedExecutable() const;

    static bool isExecutableFile(const QString& path);

private:
    std::shared_ptr<ClaudeCLI> keepAlive();

    const Host host_;
    mutable std::mutex lock_; // guards executable_ only, never held during a search
    std::optional<QString> executable_;
};

// The name of a failure's case, and its text when it has one, for log lines.
QString describe(const ClaudeCLI::Failure& failure);

} // namespace tavik
