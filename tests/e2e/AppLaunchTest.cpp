/*
 * Runs the real program as a separate process and judges it from outside, by its log lines and the
 * way it exits. The fixture gives each test private folders and a private session bus. Tests that
 * start further processes copy the prepared environment to them, so that they use the same bus.
 * Signals are sent only after the awaited log line, or after the wait for it has run out.
 */
#include "E2EFixture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

using namespace tavik;

namespace {

using Launch = test::E2E;

} // namespace

TEST_F(Launch, StartsAndEndsNormallyOnSigterm)
{
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForLog(QStringLiteral("com.orvatesk.tavik.app info: Launched")));
    app.signal(SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_FALSE(app.crashed());
    EXPECT_EQ(app.exitCode(), 0);
}

TEST_F(Launch, UnderATestHostNothingStartsAndSigtermKeepsItsDefault)
{
    app.environment().insert(QStringLiteral("XCTestConfigurationFilePath"), QStringLiteral("/x"));
    ASSERT_TRUE(app.start());
    // The single-instance check runs before start-up; after it nothing more is logged.
    ASSERT_FALSE(app.waitForLog(QStringLiteral("Launched"), 1500));
    // No handler has been installed at this point, so the signal's default action ends the
    // process. That is why `crashed()` is expected to be true here, unlike after a normal quit.
    app.signal(SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_TRUE(app.crashed());
}

TEST_F(Launch, ASecondLaunchAsksTheFirstToReopenAndExits)
{
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForLog(QStringLiteral("Launched")));
    // Sharing the folder and the environment, with its bus address, makes this a second launch of
    // the same app rather than an unrelated one.
    test::AppProcess second{dir.path()};
    second.environment() = app.environment();
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.hasLogLine(QStringLiteral("Tavik is already running; asked it to reopen")));
    EXPECT_FALSE(second.hasLogLine(QStringLiteral("Launched")));
    app.signal(SIGTERM);
    ASSERT_TRUE(app.waitForExit());
}

TEST_F(Launch, QuitsWhenItsExecutableIsDeletedOrReplaced)
{
    struct Case {
        const char* name;
        std::function<void(const QString& copy)> change;
    };
    const std::vector<Case> cases{
        {"deleted", [](const QString& copy) { QFile::remove(copy); }},
        {"renamed over", [this](const QString& copy) {
             // The replacement is prepared under another name and then renamed over the running
             // copy, so the path exists throughout. Looking only for a missing file would not
             // notice this case.
             const QString other = dir.file(QStringLiteral("other"));
             QFile::copy(copy, other);
             std::rename(qPrintable(other), qPrintable(copy));
         }},
    };
    for (const Case& c : cases) {
        const QString copy = dir.file(QStringLiteral("tavik-copy"));
        // `QFile::copy` does not overwrite, so whatever is left at this path has to go first.
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("TAVIK_BINARY"), copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        test::AppProcess copyApp{dir.path(), copy};
        copyApp.environment() = app.environment();
        ASSERT_TRUE(copyApp.start()) << c.name;
        ASSERT_TRUE(copyApp.waitForLog(QStringLiteral("Launched"))) << c.name;
        c.change(copy);
        // The copy must be gone before the next round, or the next one would find an instance
        // running and exit without launching.
        ASSERT_TRUE(copyApp.waitForExit()) << c.name;
        EXPECT_EQ(copyApp.exitCode(), 0) << c.name;
        const QStringList lines = copyApp.logLines();
        // Exactly one such line is expected, so a change noticed twice must not be logged twice.
        EXPECT_EQ(lines.filter(QStringLiteral("The app's executable was replaced or deleted; quitting")).size(), 1) << c.name;
    }
}
