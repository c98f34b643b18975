/*
 * Checks how elapsed seconds become text, when that text next has to be redrawn, and how a content
 * object uses both while reporting its changes through signals. The schedule is tested directly
 * with tables of offsets; the content is driven by a ManualScheduler, so its timer moves only when
 * a test advances it. Wall time is a separate input: it sets the reported start date, while the
 * elapsed text follows the scheduler. Signal spies are attached after construction, so they count
 * later changes only.
 */
#include "activityapi/ElapsedTimeSchedule.h"
#include "activityapi/ExternalActivityContent.h"

#include "ManualScheduler.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

using namespace tavik;
using namespace std::chrono_literals;
using Trailing = ExternalActivityContent::Trailing;

namespace {

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// NotifiesOnlyRealChanges passes these same values back through the setters and expects silence,
// so a new default here has to be copied there.
ExternalActivityContent::Fields fields(Trailing trailing = Trailing::none())
{
    return {u8("Build"), std::nullopt, u8("hammer.fill"), QColor(Qt::white), std::move(trailing)};
}

} // namespace

TEST(ElapsedTime, TextCutsToWholeSecondsMinutesAndHours)
{
    struct Case {
        double seconds;
        const char* text;
    };
    // Text is cut, not rounded: 59.5 stays "59s" and 119.9 stays "1m". Negative and NaN input
    // count as zero. A huge input saturates at the largest 64-bit count of seconds:
    // 9223372036854775807 / 3600 is 2562047788015215 hours with 1807 s left, hence "30m".
    for (const Case& c : {Case{-5, "0s"}, Case{0, "0s"}, Case{0.99, "0s"}, Case{std::nan(""), "0s"}, Case{1, "1s"},
             Case{42, "42s"}, Case{59.5, "59s"}, Case{60, "1m"}, Case{119.9, "1m"}, Case{600, "10m"}, Case{3599, "59m"},
             Case{3600, "1h 0m"}, Case{3720, "1h 2m"}, Case{7500, "2h 5m"}, Case{360000, "100h 0m"}, Case{1e300, "2562047788015215h 30m"}})
        EXPECT_EQ(ElapsedTimeSchedule::text(c.seconds), u8(c.text)) << c.seconds;
}

TEST(ElapsedTime, ScheduleRedrawsOnWholeSecondsThenOnWholeMinutes)
{
    const MonoTime start = 1000s;
    const ElapsedTimeSchedule schedule{start};
    struct Case {
        Duration after;
        Duration next;
    };
    // The next date is strictly later than the one asked about: exactly 60 s gives 120 s, not 60 s
    // again. Before the start it rounds up the same way, so -500 ms gives 0 s and not 1 s.
    for (const Case& c : {Case{0s, 1s}, Case{300ms, 1s}, Case{58300ms, 59s}, Case{59s, 60s}, Case{59500ms, 60s},
             Case{60s, 120s}, Case{61s, 120s}, Case{3599s, 3600s}, Case{-500ms, 0s}, Case{-2s, -1s}})
        EXPECT_EQ(schedule.next(start + c.after) - start, c.next) << c.after.count();

    // The dates from the start: 1, 2, ... 59, then 60, 120, 180.
    MonoTime t = start;
    std::vector<Duration> dates;
    // Each result is fed back in, as a timer rearming itself would do; a schedule that returned
    // its own argument would stay on one date. Index 58 is the 59th redraw, and from index 59 on
    // the steps are whole minutes.
    for (int i = 0; i < 62; ++i)
        dates.push_back((t = schedule.next(t)) - start);
    EXPECT_EQ(dates[58], 59s);
    EXPECT_EQ(dates[59], 60s);
    EXPECT_EQ(dates[60], 120s);
    EXPECT_EQ(dates[61], 180s);
}

TEST(ExternalActivityContent, TimerRedrawsOnItsScheduleAndRestartsFromZero)
{
    test::ManualScheduler scheduler;
    test::ManualWallTime wall;
    ExternalActivityContent content(fields(Trailing::timer()), scheduler, wall.now());
    QSignalSpy redraws(&content, &ExternalActivityContent::timerTextChanged);
    EXPECT_EQ(content.timerText(), u8("0s"));

    scheduler.advance(59500ms);
    EXPECT_EQ(content.timerText(), u8("59s"));
    // One signal for each second from 1 to 59; the half second after 59 adds none.
    EXPECT_EQ(redraws.count(), 59);
    scheduler.advance(500ms);
    EXPECT_EQ(content.timerText(), u8("1m"));
    scheduler.advance(59900ms);
    EXPECT_EQ(content.timerText(), u8("1m"));
    EXPECT_EQ(scheduler.pendingCount(), 1u) << "one redraw armed, for 120 s";
    scheduler.advance(100ms);
    EXPECT_EQ(content.timerText(), u8("2m"));
    // 120 s have passed so far, and 3480 s more make 3600 s.
    scheduler.advance(3480s);
    EXPECT_EQ(content.timerText(), u8("1h 0m"));

    wall.addSecs(3600);
    content.restart(wall.now());
    EXPECT_EQ(content.timerText(), u8("0s"));
    EXPECT_EQ(content.startedAt(), wall.now());
    // Without a new starting point the text would read "1h 0m" here, as the scheduler itself is
    // never set back.
    scheduler.advance(1s);
    EXPECT_EQ(content.timerText(), u8("1s"));

    content.setTrailing(Trailing::ofValue(u8("3")));
    // Qt treats a null and an empty QString as equal, so this accepts either.
    EXPECT_EQ(content.timerText(), QString());
    EXPECT_EQ(scheduler.pendingCount(), 0u) << "no timer, no redraws";
}

TEST(ExternalActivityContent, NotifiesOnlyRealChanges)
{
    test::ManualScheduler scheduler;
    ExternalActivityContent content(fields(Trailing::ofProgress(0.5)), scheduler, QDateTime());
    QSignalSpy title(&content, &ExternalActivityContent::titleChanged);
    QSignalSpy subtitle(&content, &ExternalActivityContent::subtitleChanged);
    QSignalSpy symbol(&content, &ExternalActivityContent::symbolChanged);
    QSignalSpy tint(&content, &ExternalActivityContent::tintChanged);
    QSignalSpy trailing(&content, &ExternalActivityContent::trailingChanged);
    QSignalSpy label(&content, &ExternalActivityContent::accessibilityLabelChanged);

    content.setTitle(u8("Build"));
    content.setSubtitle(std::nullopt);
    content.setSymbol(u8("hammer.fill"));
    content.setTint(QColor(Qt::white));
    content.setTrailing(Trailing::ofProgress(0.5));
    EXPECT_EQ(title.count() + subtitle.count() + symbol.count() + tint.count() + trailing.count() + label.count(), 0);

    content.setSubtitle(u8(""));
    EXPECT_EQ(subtitle.count(), 1) << "an empty subtitle is not an absent one";
    content.setTint(QColor(Qt::red));
    EXPECT_EQ(tint.count(), 1);
    content.setTrailing(Trailing::ofProgress(0.7));
    EXPECT_EQ(trailing.count(), 1);
    // The subtitle and tint changes above left the label alone; only the step from 50 to 70
    // percent altered it.
    EXPECT_EQ(label.count(), 1);

    // Trailing equality is by kind and that kind's payload only.
    EXPECT_EQ((Trailing{ExternalActivityContent::TrailingKind::None, 0.3, u8("x")}), Trailing::none());
    EXPECT_NE(Trailing::ofValue(u8("1")), Trailing::ofValue(u8("2")));
    // Progress 0 still shows a ring with its track, so it must differ from showing nothing.
    EXPECT_NE(Trailing::ofProgress(0), Trailing::none());
}

TEST(ExternalActivityContent, AccessibilityLabelRoundsHalvesAwayFromZero)
{
    struct Case {
        Trailing trailing;
        const char* label;
    };
    // 0.625 is exact in binary and gives 62.5, which becomes 63; rounding halves to even would
    // give 62. A timer adds nothing to the label, so the label does not change with every tick.
    for (const Case& c : {Case{Trailing::ofProgress(0.625), "Build, 63 percent"}, Case{Trailing::ofProgress(0.624), "Build, 62 percent"},
             Case{Trailing::ofProgress(0.005), "Build, 1 percent"}, Case{Trailing::ofProgress(0), "Build, 0 percent"},
             Case{Trailing::ofProgress(1), "Build, 100 percent"}, Case{Trailing::ofValue(u8("4/7")), "Build, 4/7"},
             Case{Trailing::timer(), "Build"}, Case{Trailing::none(), "Build"}})
        EXPECT_EQ(ExternalActivityContent::accessibilityLabelFor(u8("Build"), c.trailing), u8(c.label)) << c.label;

    test::ManualScheduler scheduler;
    ExternalActivityContent content(fields(Trailing::ofValue(u8("3"))), scheduler, QDateTime());
    EXPECT_EQ(content.accessibilityLabel(), u8("Build, 3"));
    content.setTitle(u8("Ship"));
    EXPECT_EQ(content.accessibilityLabel(), u8("Ship, 3"));
}
