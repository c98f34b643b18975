/*
 * Drives a watcher with real file operations in a temporary directory and checks what it reports.
 * A test starts the watcher with a counting callback, changes the file, runs the event loop
 * through settle() and only then reads the counter. Deleting, moving or replacing the file must
 * report once and end the watch, a permission change must do neither, and a path that can't be
 * opened leaves just a log line.
 */
#include "app/ExecutableWatcher.h"
#include "app/core/Log.h"

#include "TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace tavik;

namespace {

// The helper returns void because ASSERT_TRUE needs that; a failure leaves only this function. The
// file is flushed and closed when f goes out of scope, so the bytes are in place for the caller.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Runs the event loop until nothing more arrives for a moment; inotify is a real kernel queue.
void settle()
{
    // The full 300 ms pass whether or not an event came, so a second report within that time is
    // still counted.
    QDeadlineTimer deadline(300);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

} // namespace

TEST(ExecutableWatcher, EachKindOfChangeReportsOnce)
{
    struct Case {
        const char* name;
        std::function<void(const QString& path, const QString& dir)> change;
    };
    const std::vector<Case> cases{
        {"deleted", [](const QString& p, const QString&) { QFile::remove(p); }},
        {"renamed away", [](const QString& p, const QString& d) { std::rename(qPrintable(p), qPrintable(d + QStringLiteral("/moved"))); }},
        {"replaced by a rename over it", [](const QString& p, const QString& d) {
             writeFile(d + QStringLiteral("/new"), "new");
             std::rename(qPrintable(d + QStringLiteral("/new")), qPrintable(p));
         }},
        {"written in place", [](const QString& p, const QString&) {
             // The append and the removal both happen before the event loop runs, and together
             // they must count as one report.
             QFile f(p);
             f.open(QIODevice::Append);
             f.write("more");
             f.close();
             QFile::remove(p);
         }},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const QString path = dir.file(QStringLiteral("tavik"));
        writeFile(path, "binary");
        ExecutableWatcher watcher(path);
        int calls = 0;
        watcher.start([&] { ++calls; });
        // A second start on a running watcher must be ignored: had this callback been used, calls
        // would grow by 100.
        watcher.start([&] { calls += 100; });
        ASSERT_TRUE(watcher.isWatching());
        c.change(path, dir.path());
        settle();
        EXPECT_EQ(calls, 1) << c.name;
        // The watch ends even where a new file now stands at the path, as after the rename over
        // it.
        EXPECT_FALSE(watcher.isWatching()) << c.name;
    }
}

TEST(ExecutableWatcher, AttributeChangesThatKeepTheFileAreNotAChange)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("tavik"));
    writeFile(path, "binary");
    ExecutableWatcher watcher(path);
    int calls = 0;
    watcher.start([&] { ++calls; });
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    settle();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(watcher.isWatching());
}

TEST(ExecutableWatcher, UnopenablePathIsLoggedAndNeverReports)
{
    LogCapture capture;
    ExecutableWatcher watcher(QStringLiteral("/nonexistent/tavik"));
    int calls = 0;
    watcher.start([&] { ++calls; });
    EXPECT_FALSE(watcher.isWatching());
    EXPECT_EQ(capture.messages(QStringLiteral("app")), QStringList{QStringLiteral("Couldn't watch the app's executable: No such file or directory")});

    // Without a path nothing is attempted, so the log still holds just the one record from the
    // watcher above.
    ExecutableWatcher none(std::nullopt);
    none.start([&] { ++calls; });
    EXPECT_EQ(capture.records().size(), 1u);
    EXPECT_EQ(calls, 0);
}

TEST(ExecutableWatcher, FindsTheRunningExecutable)
{
    const auto path = ExecutableWatcher::runningExecutable();
    ASSERT_TRUE(path);
    EXPECT_TRUE(path->endsWith(u"tavik_app_tests"));
}
