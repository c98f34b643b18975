/*
 * Drives ClaudeCLI with small shell scripts standing in for both `claude` and the user's login
 * shell. The earlier tests cover how the executable is found: a fixed list of paths, a cached
 * answer, then the shell named by SHELL. The later ones cover a run: the child's environment, its
 * output and status, the time out, and the answer given on the main thread. host() hands the
 * fake's home, an environment and short time limits to each runner. Runners built over the same
 * fake share its files, so a script must be written before the call that is to meet it.
 */
#include "claude/link/ClaudeCLI.h"

#include "app/core/Log.h"

#include "FakeClaude.h"

#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

using namespace tavik;
using namespace std::chrono_literals;
using tavik::test::FakeClaude;
using tavik::test::writeExecutable;

namespace {

class ClaudeCLITest : public ::testing::Test {
protected:
    ClaudeCLI::Host host(QProcessEnvironment env = {}) const
    {
        // An empty `env` means the fake's own environment, so a test can't ask for a truly empty
        // one this way.
        ClaudeCLI::Host h{fake.home(), env.isEmpty() ? fake.environment() : env};
        // Both limits are short so that a hanging shell costs about 300 + 300 = 600 ms: the time
        // out first, then the grace between SIGTERM and SIGKILL.
        h.loginShellTimeout = 300ms;
        h.killGrace = 300ms;
        return h;
    }
    QString inHome(const char* relative) const { return fake.home() + QLatin1Char('/') + QLatin1StringView(relative); }

    // A login shell that logs its arguments and runs `body`.
    QString shell(const QByteArray& body) const
    {
        const QString path = fake.file(QStringLiteral("shell"));
        // Each argument is written with a `|` after it and each call ends its line, so arguments
        // with spaces stay distinguishable. The script is replaced on every call of shell(), but
        // the log is appended to and keeps the calls of earlier scripts.
        writeExecutable(path, "#!/bin/sh\nprintf '%s|' \"$@\" >> '" + fake.file(QStringLiteral("shell.log")).toUtf8() + "'\necho >> '"
                + fake.file(QStringLiteral("shell.log")).toUtf8() + "'\n" + body);
        return path;
    }
    QStringList shellCalls() const
    {
        return QString::fromUtf8(test::readFile(fake.file(QStringLiteral("shell.log")))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QProcessEnvironment withShell(const QString& path) const
    {
        QProcessEnvironment env = fake.environment();
        env.insert(QStringLiteral("SHELL"), path);
        return env;
    }

    ClaudeCLI::Output output(ClaudeCLI& cli, const QStringList& arguments, ClaudeCLI::Environment env = {}, Duration timeout = 10s)
    {
        ClaudeCLI::Result result = cli.runBlocking(arguments, env, timeout);
        // The message is evaluated only when the expectation fails, so std::get<Failure> isn't
        // reached for a result that holds an Output. A failure is recorded and an empty Output
        // returned, which lets the test go on.
        EXPECT_TRUE(std::holds_alternative<ClaudeCLI::Output>(result)) << describe(std::get<ClaudeCLI::Failure>(result)).toStdString();
        return std::holds_alternative<ClaudeCLI::Output>(result) ? std::get<ClaudeCLI::Output>(result) : ClaudeCLI::Output{};
    }

    FakeClaude fake;
};

} // namespace

TEST_F(ClaudeCLITest, CandidatesComeInTheirOrderAndTheCacheHoldsWhileTheFileIsExecutable)
{
    ClaudeCLI cli(host());
    const QStringList candidates = cli.candidatePaths();
    ASSERT_EQ(candidates.size(), 7);
    EXPECT_EQ(candidates, (QStringList{inHome(".local/bin/claude"), inHome(".claude/local/claude"),
                              QStringLiteral("/opt/homebrew/bin/claude"), QStringLiteral("/usr/local/bin/claude"),
                              inHome(".npm-global/bin/claude"), inHome(".bun/bin/claude"), inHome(".volta/bin/claude")}));
    // These two paths lie outside the fake home and can't be controlled. A real file there would
    // be found before the .bun and .volta ones, so the rest is skipped, after the order itself has
    // been checked.
    for (const char* absolute : {"/opt/homebrew/bin/claude", "/usr/local/bin/claude"})
        if (ClaudeCLI::isExecutableFile(QString::fromLatin1(absolute)))
            GTEST_SKIP() << absolute << " exists on this machine";

    EXPECT_FALSE(cli.locate());
    EXPECT_FALSE(cli.cachedExecutable());

    writeExecutable(inHome(".volta/bin/claude"), "#!/bin/sh\n");
    writeExecutable(inHome(".bun/bin/claude"), "#!/bin/sh\n");
    // .volta was written first, but .bun stands before it in the list: the order of candidates
    // decides, not the age of the files.
    EXPECT_EQ(cli.locate(), inHome(".bun/bin/claude"));
    // A better candidate appearing later does not replace a cached file that still works.
    writeExecutable(inHome(".local/bin/claude"), "#!/bin/sh\n");
    EXPECT_EQ(cli.locate(), inHome(".bun/bin/claude"));

    // A cached file that lost its executable bit is searched again.
    QFile::setPermissions(inHome(".bun/bin/claude"), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(cli.locate(), inHome(".local/bin/claude"));
    EXPECT_EQ(cli.cachedExecutable(), inHome(".local/bin/claude"));

    QFile::remove(inHome(".local/bin/claude"));
    QFile::remove(inHome(".volta/bin/claude"));
    // The .bun file still exists but can't be executed since the step above, so no candidate is
    // left. The failed search must also empty the cache, or the removed .local path would be
    // handed out again.
    EXPECT_FALSE(cli.locate());
    EXPECT_FALSE(cli.cachedExecutable());

    // A folder with the name is no executable.
    QDir().mkpath(inHome(".claude/local/claude"));
    // A folder normally carries execute bits too, so a check of permissions alone would accept it.
    EXPECT_FALSE(cli.locate());
}

TEST_F(ClaudeCLITest, LoginShellIsAskedLastAndOnlyAPathAloneCounts)
{
    const QString elsewhere = fake.file(QStringLiteral("elsewhere/claude"));
    writeExecutable(elsewhere, "#!/bin/sh\n");
    const QByteArray where = elsewhere.toUtf8();
    struct Case {
        QByteArray body;
        bool found;
    };
    // Blank lines and spaces around the path are trimmed, but any other line before or after it
    // makes the answer count as nothing. A bare name, as a shell function would give, and a path
    // with no file behind it are refused too.
    const Case cases[] = {
        {"echo '" + where + "'\n", true},
        {"printf '\\n  " + where + " \\n\\n'\n", true},
        {"echo 'Welcome back!'\necho '" + where + "'\n", false},
        {"echo 'alias claude=" + where + "'\n", false},
        {"echo '" + where + "'\necho 'and more'\n", false},
        {"echo 'claude'\n", false},
        {"echo '" + fake.file(QStringLiteral("missing/claude")).toUtf8() + "'\n", false},
        {"exit 3\n", false},
        {"echo '" + where + "'\nexit 1\n", true}, // the status is not looked at
    };
    for (const Case& c : cases) {
        // A new runner for each case, as a path cached by an earlier case would be returned
        // without asking the shell.
        ClaudeCLI cli(host(withShell(shell(c.body))));
        EXPECT_EQ(cli.locate().has_value(), c.found) << c.body.toStdString();
        EXPECT_EQ(cli.cachedExecutable().has_value(), c.found) << c.body.toStdString();
    }
    // The log holds the calls of all cases and the first line is enough here. The three bars show
    // three arguments: the whole lookup command is passed as one.
    EXPECT_EQ(shellCalls().value(0), QStringLiteral("-l|-c|command -v claude|"));
}

TEST_F(ClaudeCLITest, NothingFoundSearchesAgainEachTimeAndAnUnstartableShellGivesNothing)
{
    ClaudeCLI cli(host(withShell(shell("exit 0\n"))));
    EXPECT_FALSE(cli.locate());
    EXPECT_FALSE(cli.locate());
    // Two lines in the log mean the shell ran twice: a search that found nothing isn't remembered,
    // so a later installation can be noticed.
    EXPECT_EQ(shellCalls().size(), 2);

    ClaudeCLI noShell(host(withShell(fake.file(QStringLiteral("nowhere/zsh")))));
    EXPECT_FALSE(noShell.loginShellLookup());

}

TEST_F(ClaudeCLITest, ARealLoginShellFindsClaudeOnItsProfilePath)
{
    const QString folder = fake.file(QStringLiteral("tools"));
    writeExecutable(folder + QStringLiteral("/claude"), "#!/bin/sh\n");
    // A login shell reads .profile from HOME, which puts the folder on PATH. It is none of the
    // fixed candidates, so only the shell can lead to it.
    test::writeFile(fake.home() + QStringLiteral("/.profile"), "PATH=\"" + folder.toUtf8() + ":$PATH\"\n");
    QProcessEnvironment env = fake.environment();
    env.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
    EXPECT_EQ(ClaudeCLI(host(env)).locate(), folder + QStringLiteral("/claude"));

    // Without SHELL the shell is /bin/zsh, which this machine may not have: then none is asked.
    env.remove(QStringLiteral("SHELL"));
    if (!QFile::exists(QStringLiteral("/bin/zsh"))) {
        EXPECT_FALSE(ClaudeCLI(host(env)).locate());
    }
}

TEST_F(ClaudeCLITest, AHangingShellIsEndedEvenWhenItIgnoresSIGTERM)
{
    const QString elsewhere = fake.file(QStringLiteral("elsewhere/claude"));
    writeExecutable(elsewhere, "#!/bin/sh\n");
    // The ignored SIGTERM is inherited by sleep, so only the SIGKILL to the group ends both.
    ClaudeCLI cli(host(withShell(shell("echo '" + elsewhere.toUtf8() + "'\ntrap '' TERM\nsleep 60\n"))));
    QElapsedTimer timer;
    timer.start();
    // The script prints a valid path before it hangs, yet the answer is empty: output of a shell
    // that timed out doesn't count.
    EXPECT_FALSE(cli.locate());
    EXPECT_LT(timer.elapsed(), 5000);
    // SIGTERM has no effect, so both waits of 300 ms must pass. The bound is 550 instead of 600 to
    // leave room for timer inaccuracy, and 5000 is still far from the 60 s of the sleep.
    EXPECT_GE(timer.elapsed(), 550);
}

TEST_F(ClaudeCLITest, ChildEnvironmentDropsClaudeCodeVariablesAndPrefixesThePath)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), fake.home());
    env.insert(QStringLiteral("CLAUDECODE"), QStringLiteral("1"));
    env.insert(QStringLiteral("CLAUDE_CODE_ENTRYPOINT"), QStringLiteral("cli"));
    // The bare prefix has to go as well. CLAUDE_CONFIG_DIR and XCLAUDE_CODE_Y are near misses that
    // must stay, as the match is on the start of the name and on all of `CLAUDE_CODE_`.
    env.insert(QStringLiteral("CLAUDE_CODE_"), QStringLiteral("x"));
    env.insert(QStringLiteral("CLAUDE_CONFIG_DIR"), QStringLiteral("/keep"));
    env.insert(QStringLiteral("XCLAUDE_CODE_Y"), QStringLiteral("keep"));
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    fake.install();
    fake.setStdout("");
    // Replaces the installed fake with a script that prints its working folder first and its
    // environment after it.
    writeExecutable(fake.path(), "#!/bin/sh\npwd\nenv | LC_ALL=C sort\n");

    ClaudeCLI cli(host(env));
    const ClaudeCLI::Output out = output(cli, {QStringLiteral("x")}, {{QStringLiteral("CLAUDECODE"), QStringLiteral("back")}});
    QStringList lines = QString::fromUtf8(out.standardOutput).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The first line is from pwd: the child runs in the home folder. It is taken off so that only
    // variables remain.
    EXPECT_EQ(lines.takeFirst(), fake.home());
    // The inherited value 1 was dropped and the caller's was added afterwards. With the steps the
    // other way round, the caller's variable would be lost.
    EXPECT_TRUE(lines.contains(QStringLiteral("CLAUDECODE=back")));
    EXPECT_TRUE(lines.contains(QStringLiteral("CLAUDE_CONFIG_DIR=/keep")));
    EXPECT_TRUE(lines.contains(QStringLiteral("XCLAUDE_CODE_Y=keep")));
    for (const QString& line : lines)
        EXPECT_FALSE(line.startsWith(QLatin1StringView("CLAUDE_CODE_"))) << line.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("PATH=") + fake.home() + QStringLiteral("/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin")));

    env.remove(QStringLiteral("PATH"));
    // With no PATH to extend, the three prefix folders are followed by a default list of system
    // folders.
    EXPECT_EQ(ClaudeCLI(host(env)).childEnvironment().value(QStringLiteral("PATH")),
        fake.home() + QStringLiteral("/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"));
    // The caller may give its own PATH too.
    const ClaudeCLI::Output own = output(cli, {}, {{QStringLiteral("PATH"), QStringLiteral("/bin")}});
    // The caller's PATH replaces the built one whole, without the prefix. The newlines on both
    // sides make this match a complete line, and the pwd line ensures that one comes before it.
    EXPECT_TRUE(QString::fromUtf8(own.standardOutput).contains(QStringLiteral("\nPATH=/bin\n")));
}

TEST_F(ClaudeCLITest, ArgumentsStatusAndBothStreamsReachTheCaller)
{
    fake.install();
    fake.setStdout("out \xff bytes\n");
    fake.setStderr("bad \xff text\n");
    fake.setStatus(1);
    ClaudeCLI cli(host());
    const ClaudeCLI::Output out = output(cli, {QStringLiteral("agents"), QStringLiteral("--json"), QStringLiteral("two words")});
    // A non-zero status is still an Output; Failure is kept for runs that couldn't start or didn't
    // end in time.
    EXPECT_EQ(out.status, 1);
    // Standard output stays raw bytes, while standard error becomes text, where the invalid byte
    // 0xff turns into U+FFFD.
    EXPECT_EQ(out.standardOutput, QByteArray("out \xff bytes\n"));
    EXPECT_EQ(out.standardError, QStringLiteral("bad \uFFFD text\n"));
    EXPECT_EQ(fake.calls(), QStringList{QStringLiteral("agents --json two words")});
}

TEST_F(ClaudeCLITest, MegabytesOnBothPipesDoNotStall)
{
    fake.install();
    // The first 6 MB go to standard error, far more than a pipe holds. A reader that emptied
    // standard output to its end first would leave the script blocked there and never see the
    // rest.
    writeExecutable(fake.path(),
        "#!/bin/sh\nhead -c 6000000 /dev/zero | tr '\\0' e >&2\nhead -c 3000000 /dev/zero | tr '\\0' o\n"
        "head -c 1000000 /dev/zero | tr '\\0' e >&2\necho done\n");
    ClaudeCLI cli(host());
    const ClaudeCLI::Output out = output(cli, {}, {}, 60s);
    EXPECT_EQ(out.status, 0);
    // 6000000 + 1000000 bytes on standard error, and on standard output 3000000 plus the 5 of
    // "done" and its newline.
    EXPECT_EQ(out.standardError.size(), 7000000);
    EXPECT_EQ(out.standardOutput.size(), 3000005);
    EXPECT_TRUE(out.standardOutput.endsWith("ooodone\n"));
}

TEST_F(ClaudeCLITest, TimeOutEndsTheGroupDiscardsOutputAndLogsOnce)
{
    fake.install();
    const QByteArray cases[] = {
        "#!/bin/sh\necho partial\nsleep 60\n",
        // Ignores SIGTERM, as does the sleep it starts: only SIGKILL ends it.
        "#!/bin/sh\ntrap '' TERM\necho partial\nsleep 60\necho late\n",
        // Exits at once but leaves a child holding the pipe.
        "#!/bin/sh\necho partial\nsleep 60 &\nexit 0\n",
    };
    for (const QByteArray& body : cases) {
        writeExecutable(fake.path(), body);
        // A new capture for each script, so that the list checked below holds the messages of one
        // run and shows a second one.
        LogCapture logs;
        ClaudeCLI cli(host());
        QElapsedTimer timer;
        timer.start();
        const ClaudeCLI::Result result = cli.runBlocking({QStringLiteral("agents"), QStringLiteral("--json")}, {}, 300ms);
        EXPECT_LT(timer.elapsed(), 3000) << body.toStdString();
        // The result carries none of the "partial" that each script printed before its time was
        // up.
        EXPECT_EQ(result, ClaudeCLI::Result(ClaudeCLI::Failure::timedOut())) << body.toStdString();
        EXPECT_EQ(logs.messages(QStringLiteral("claude-code")), QStringList{QStringLiteral("claude agents --json timed out")});
    }
}

TEST_F(ClaudeCLITest, FailuresToFindOrLaunch)
{
    ClaudeCLI cli(host());
    EXPECT_EQ(cli.runBlocking({}, {}, 1s), ClaudeCLI::Result(ClaudeCLI::Failure::notInstalled()));

    // The same runner finds the file now, as the miss before it wasn't cached. The file is
    // executable but has neither a binary format nor a `#!` line, so the system refuses it with
    // ENOEXEC, and that text must reach the description.
    writeExecutable(fake.defaultPath(), "not a program\n");
    const ClaudeCLI::Result result = cli.runBlocking({}, {}, 1s);
    ASSERT_TRUE(std::holds_alternative<ClaudeCLI::Failure>(result));
    const auto& failure = std::get<ClaudeCLI::Failure>(result);
    EXPECT_EQ(failure.kind, ClaudeCLI::Failure::Kind::CouldNotStart);
    EXPECT_EQ(failure.description, QStringLiteral("Couldn't launch %1: Exec format error").arg(fake.defaultPath()));
}

TEST_F(ClaudeCLITest, RunAnswersOnTheMainThreadOnlyWhileTheContextLives)
{
    fake.install();
    fake.setStdout("hello");
    auto cli = std::make_shared<ClaudeCLI>(host());
    std::optional<ClaudeCLI::Result> result;
    QObject context;
    cli->run({QStringLiteral("--version")}, {}, 10s, &context, [&](ClaudeCLI::Result r) {
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        result = std::move(r);
    });
    // The callback writes to locals by reference, so the test has to wait for it before they go
    // out of scope.
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(std::get<ClaudeCLI::Output>(*result).standardOutput, "hello");

    bool called = false;
    auto gone = std::make_unique<QObject>();
    cli->run({QStringLiteral("--version")}, {}, 10s, gone.get(), [&](ClaudeCLI::Result) { called = true; });
    gone.reset();
    cli.reset(); // the run in flight keeps the runner
    // The order matters: the pool is emptied first so that the run has ended, then events are
    // processed so that an answer queued for the main thread would be delivered. Checking `called`
    // any earlier would prove nothing.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}
