/*
 * Checks how a log format is filled in and how messages reach a capture. The formatter replaces
 * the marks with the arguments in order, and a LogCapture made before the messages are logged
 * holds the finished texts with their category and level.
 */
#include "app/core/Log.h"

#include <gtest/gtest.h>

using namespace tavik;

TEST(LogFormat, FillsArgumentsByTheirMarks)
{
    struct Case {
        const char* format;
        std::vector<LogArg> args;
        const char* expected;
    };
    // A private argument is hidden, while an unmarked one is shown. A mark with no argument left
    // becomes empty, and a lone percent sign is kept. 42.25 lies exactly between two tenths, and
    // the tie goes to the even digit, giving 42.2.
    const std::vector<Case> cases{
        {"Refused %{public}s: %{public}s", {"api.x", "Bad id"}, "Refused api.x: Bad id"},
        {"Client %ld sent a line over %ld bytes; disconnecting", {7L, 65536L}, "Client 7 sent a line over 65536 bytes; disconnecting"},
        {"Copied %{private}s from %{public}s", {"secret text", "org.app"}, "Copied <private> from org.app"},
        {"Unmarked %s stays", {"text"}, "Unmarked text stays"},
        {"Level %.1f%%", {42.25}, "Level 42.2%"},
        {"%{public}@ and %d", {"obj", 3}, "obj and 3"},
        {"The mod of Claude Code process %d is listening", {1234}, "The mod of Claude Code process 1234 is listening"},
        {"Missing %{public}s", {}, "Missing "},
        {"No args %", {}, "No args %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatLogMessage(c.format, c.args), QString::fromUtf8(c.expected)) << c.format;
}

TEST(Log, LoggersShareTheirCategoryAndReachTheCapture)
{
    LogCapture capture;
    const Logger a = makeLogger("timer");
    const Logger b = makeLogger("timer");
    EXPECT_EQ(&a.qtCategory(), &b.qtCategory());
    EXPECT_STREQ(a.qtCategory().categoryName(), "com.orvatesk.tavik.timer");
    EXPECT_EQ(SharedLoggers::app().category(), u"app");
    EXPECT_EQ(SharedLoggers::nowPlaying().category(), u"now-playing");

    a.debug("hidden by the default rules but %{public}s", "captured");
    SharedLoggers::notch().error("Notch %{public}s", "error");
    EXPECT_EQ(capture.messages(QStringLiteral("timer")), QStringList{QStringLiteral("hidden by the default rules but captured")});
    EXPECT_TRUE(capture.contains(QStringLiteral("Notch error"), QStringLiteral("notch")));
    EXPECT_EQ(capture.records().back().level, LogLevel::Error);
    // Debug messages are off for this category, yet one was captured above, so the capture doesn't
    // depend on the category's filter.
    EXPECT_FALSE(a.qtCategory().isDebugEnabled());
}
