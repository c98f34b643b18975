/*
 * Drives the external activities module from the outside: JSON request lines travel over a local
 * socket to the module, which registers activities and alerts with an ActivityCenter. The checks
 * then read four places: the answer line, the module's own content objects, what the center shows,
 * and the captured log and announcements. Time moves only by hand, on two clocks: the scheduler
 * fires timeouts and the wall clock supplies timestamps. Some tests skip the socket and call the
 * module directly, to build requests that JSON or a connection could not deliver. The fixture is
 * built anew for each test, so tests share no state.
 */
#include "activity/AbsentServices.h"
#include "activity/ActivityCenter.h"
#include "activity/Announcer.h"
#include "activityapi/ExternalActivities.h"
#include "app/core/Log.h"

#include "ManualScheduler.h"
#include "SocketTestClient.h"
#include "TempDir.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

using namespace tavik;
using namespace std::chrono_literals;
using tavik::test::SocketTestClient;
using Priority = LiveActivity::Priority;
using Kind = ExternalActivityContent::TrailingKind;

namespace {

// The expected texts hold curly quotes and accents, so the literals are decoded as UTF-8 bytes
// rather than as Latin-1.
QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// Keeps the announced texts in order and ignores the integer argument. Tests clear the list first
// when they want only what the next step announces.
class RecordingAnnouncer final : public Announcer {
public:
    void announce(const QString& text, int) override { said << text; }
    QStringList said;
};

// Matches on the full id with its prefix, such as "api.build", and returns null when nothing
// matches. Tests look the entry up again after a request instead of keeping the pointer.
const OngoingEntry* ongoingEntry(const ActivityCenter& center, const QString& id)
{
    for (const OngoingEntry& e : center.ongoing())
        if (e.activity.id.rawValue == id)
            return &e;
    return nullptr;
}

// Keeps the center's order, which the tests rely on to prove that a replaced activity stays in its
// place.
QStringList ongoingIDs(const ActivityCenter& center)
{
    QStringList ids;
    for (const OngoingEntry& e : center.ongoing())
        ids << e.activity.id.rawValue;
    return ids;
}

// Gives an empty string when nothing is showing, so comparing it with an id fails both for a wrong
// transient and for none.
QString transientID(const ActivityCenter& center)
{
    const auto t = center.transient();
    return t ? t->id.rawValue : QString();
}

// The module over a real socket on a temporary path, with the manual clocks and a real center.
class ExternalActivitiesTest : public ::testing::Test {
protected:
    // The order matters: the temporary directory must exist before a socket is made in it, and the
    // server must listen before the client connects. A failed ASSERT here makes GoogleTest skip
    // the test body.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        auto socket = std::make_unique<ActivitySocketServer>(path, 32);
        // 1800 is the default time-to-live in seconds, used for a start that gives neither a ttl
        // nor a hold that takes effect.
        module = std::make_unique<ExternalActivities>(std::move(socket), 1800, scheduler, wall.reader());
        module->start(center);
        ASSERT_TRUE(module->server()->isListening());
        client = std::make_unique<SocketTestClient>(path);
        ASSERT_TRUE(client->isConnected());
    }

    // Sends one request line and returns the answer line.
    QByteArray send(const QByteArray& json, SocketTestClient* through = nullptr)
    {
        // Requests use the fixture's client unless a test passes another one, which lets it act as
        // a second connection.
        SocketTestClient& c = through ? *through : *client;
        // The newline ends the request, so the JSON itself must stay on one line. Failures come
        // back as marker text, which then shows up in the failed comparison.
        if (!c.write(json + '\n'))
            return "<write failed>";
        return c.readLine().value_or("<no answer>");
    }

    // The error text of the answer, or "ok".
    QString outcome(const QByteArray& json, SocketTestClient* through = nullptr)
    {
        // An answer that can't be decoded, or an error without text, gets its own marker, so
        // neither can pass for "ok" or for an expected refusal.
        const QByteArray line = send(json, through);
        const auto response = ActivityResponse::decode(line);
        if (!response)
            return u8("<unreadable answer: ") + QString::fromUtf8(line) + u'>';
        return response->ok ? u8("ok") : response->error.value_or(u8("<no error text>"));
    }

    // Looks at one log category only, so messages from other parts can't disturb the exact list
    // comparisons.
    QStringList apiLog() const { return logs.messages(QStringLiteral("activity-api")); }

    // Members are built in this order and destroyed in reverse. The path is computed from dir, the
    // center takes the services, scheduler and announcer declared before it, and the client and
    // module go away while the center and the clocks still exist.
    test::TempDir dir;
    QString path = dir.file(QStringLiteral("notch.sock"));
    LogCapture logs;
    // Advancing this clock fires timeouts but leaves the wall time alone. A test that reads both a
    // timeout and a running timer's text has to move the two together.
    test::ManualScheduler scheduler;
    test::ManualWallTime wall;
    RecordingAnnouncer announcer;
    AbsentNowPlayingService nowPlaying;
    AbsentVolumeMonitor volume;
    AbsentAudioOutputs outputs;
    ActivityCenter center{nowPlaying, volume, outputs, scheduler, announcer};
    // Held by pointer so that a test can destroy the module early with reset() while the center
    // lives on.
    std::unique_ptr<ExternalActivities> module;
    std::unique_ptr<SocketTestClient> client;
};

} // namespace

TEST_F(ExternalActivitiesTest, EveryValidatorRefusesWithItsTextAndChangesNothing)
{
    // A running activity gives the update and end cases a real target, so they fail on the rule
    // under test and not on an unknown id. It also serves as the witness that refused requests
    // change nothing.
    ASSERT_EQ(outcome(R"({"action":"start","id":"build","title":"Build","progress":0.5})"), u8("ok"));
    ExternalActivityContent* content = module->content(u8("build"));
    // One character over the limit of 64; the edge value that passes has its own test.
    const QString long65(65, u'a');
    struct Case {
        QByteArray request;
        QString error;
    };
    // Several cases fix what counts as given. An empty id is missing even for an alert, though an
    // alert may leave the id out. A false timer and an empty value still count as set when only
    // one trailing field is allowed. For an end of an unknown id, a tint and a progress don't ask
    // for a final alert, so the answer is that no such activity exists; a subtitle does ask for
    // one and therefore needs a title.
    const Case cases[] = {
        {R"({"action":"start","title":"A"})", u8("Missing “id”.")},
        {R"({"action":"update","id":""})", u8("Missing “id”.")},
        {R"({"action":"end"})", u8("Missing “id”.")},
        {R"({"action":"alert","id":"","title":"A"})", u8("Missing “id”.")},
        {R"({"action":"start","id":"my build","title":"A"})",
         u8("IDs use letters, digits, “.”, “_” and “-”, up to 64 characters; “my build” doesn't.")},
        {u8(R"({"action":"update","id":"café"})").toUtf8(),
         u8("IDs use letters, digits, “.”, “_” and “-”, up to 64 characters; “café” doesn't.")},
        {R"({"action":"alert","title":"A","id":")" + long65.toLatin1() + R"("})",
         u8("IDs use letters, digits, “.”, “_” and “-”, up to 64 characters; “") + long65 + u8("” doesn't.")},
        {R"({"action":"start","id":"x"})", u8("start needs a title.")},
        {R"({"action":"start","id":"x","title":" \u2003\n\t"})", u8("start needs a title.")},
        {R"({"action":"alert","id":"x","title":""})", u8("alert needs a title.")},
        {R"({"action":"alert"})", u8("alert needs a title.")},
        {R"({"action":"update","id":"build","title":"   ","subtitle":"valid","progress":0.9})", u8("The title can't be empty.")},
        {R"({"action":"update","id":"nope","title":"A"})", u8("No activity “nope”. Start it first.")},
        {R"({"action":"end","id":"nope"})", u8("No activity “nope”.")},
        {R"({"action":"end","id":"nope","tint":"red","progress":1})", u8("No activity “nope”.")},
        {R"({"action":"end","id":"nope","subtitle":"done"})", u8("end needs a title, since “nope” isn't running.")},
        {R"({"action":"start","id":"x","title":"A","timer":false,"value":"3"})",
         u8("Set only one of “progress”, “value” and “timer”.")},
        {R"({"action":"update","id":"build","progress":0.1,"timer":true})",
         u8("Set only one of “progress”, “value” and “timer”.")},
        {R"({"action":"end","id":"build","title":"Done","value":"","progress":1})",
         u8("Set only one of “progress”, “value” and “timer”.")},
        {R"({"action":"alert","title":"A","tint":" red"})",
         u8("Unknown color “ red”. Use a name like green, or hex like #34C759.")},
        {R"({"action":"start","id":"x","title":"A","tint":"#12345"})",
         u8("Unknown color “#12345”. Use a name like green, or hex like #34C759.")},
        {R"json({"action":"update","id":"build","tint":"rgb(1,2,3)"})json",
         u8("Unknown color “rgb(1,2,3)”. Use a name like green, or hex like #34C759.")},
        {R"({"action":"update","id":"build","tint":"##34C759"})",
         u8("Unknown color “##34C759”. Use a name like green, or hex like #34C759.")},
        {R"({"action":"end","id":"build","subtitle":"done","tint":"blurple"})",
         u8("Unknown color “blurple”. Use a name like green, or hex like #34C759.")},
        {R"({"action":"start","id":"x","title":"A","ttl":0})", u8("“ttl” must be more than 0 and at most 86400 seconds.")},
        {R"({"action":"start","id":"x","title":"A","ttl":-1})", u8("“ttl” must be more than 0 and at most 86400 seconds.")},
        {R"({"action":"update","id":"build","ttl":86400.5})", u8("“ttl” must be more than 0 and at most 86400 seconds.")},
    };
    for (const Case& c : cases) {
        // Clearing per case lets the comparison below demand exactly one log line for each
        // refusal.
        logs.clear();
        // Splitting at the quotes gives "{", "action", ":" and "start" as fields 0 to 3, so field
        // 3 is the action. This works only while every request in the table begins with its
        // action.
        const QString action = QString::fromUtf8(c.request).section(u'"', 3, 3);
        EXPECT_EQ(outcome(c.request), c.error) << c.request.toStdString();
        EXPECT_EQ(apiLog(), QStringList{u8("Refused ") + action + u8(": ") + c.error}) << c.request.toStdString();
    }
    EXPECT_EQ(module->runningIDs(), QStringList{u8("build")}) << "no refusal starts, ends or alerts";
    // The same pointer as before proves that the content was not swapped for a new object.
    EXPECT_EQ(module->content(u8("build")), content);
    EXPECT_EQ(content->title(), u8("Build"));
    EXPECT_FALSE(content->subtitle());
    // Refused requests carried a progress of 0.9, 0.1 and 1 for other reasons. The value still
    // being 0.5 shows that a request is checked as a whole before any field is applied.
    EXPECT_EQ(content->trailing(), ExternalActivityContent::Trailing::ofProgress(0.5));
    EXPECT_EQ(content->tint(), QColor(Qt::white));
    EXPECT_TRUE(module->recentAlerts().isEmpty());

    // JSON has no NaN, so only a request built in the app can carry one.
    ActivityRequest nan;
    // Calling handle() directly skips the decoder; std::nullopt says the request came over no
    // connection.
    nan.action = ActivityRequest::Action::Update;
    nan.id = u8("build");
    nan.progress = std::nan("");
    // Out-of-range numbers such as 1.7 and -3 are clamped to 1 and 0, but NaN has no nearest end,
    // so it is refused.
    EXPECT_EQ(module->handle(nan, std::nullopt).error, u8("“progress” must be a number from 0 to 1."));
}

// A line that can't be decoded never becomes a request, so it is answered without the "Refused"
// entry that validation failures leave. The answers are compared byte for byte, which also fixes
// the order of the keys.
TEST_F(ExternalActivitiesTest, DecodingErrorsAreAnsweredWithoutARefusalLine)
{
    EXPECT_EQ(send("not json"), R"({"error":"Not valid JSON.","ok":false})");
    // Action names are case-sensitive: "Start" is unknown while "start" works.
    EXPECT_EQ(send(R"({"action":"Start"})"), u8(R"({"error":"Unknown “action” value. See Docs\/ActivityAPI.md.","ok":false})").toUtf8())
        << "the slash is escaped on the wire, the quotation marks are plain UTF-8";
    EXPECT_TRUE(apiLog().filter(u8("Refused")).isEmpty());
    EXPECT_EQ(send(R"({"action":"start","id":"a","title":"A"})"), R"({"ok":true})") << "the connection stays usable";
}

TEST_F(ExternalActivitiesTest, EdgeValuesThatPass)
{
    // Exactly 64 characters and a ttl of exactly 86400 are both allowed, so the two limits are
    // inclusive.
    const QByteArray id64(64, 'z');
    EXPECT_EQ(outcome(R"({"action":"start","title":"A","ttl":86400,"id":")" + id64 + R"("})"), u8("ok"));
    EXPECT_EQ(outcome(R"({"action":"start","id":"A-z_0.9","title":"A"})"), u8("ok"));

    struct Tint {
        const char* text;
        QColor color;
    };
    // Color names match in any case, and hex works in either case and with or without the "#". The
    // loop reuses one id, so each start replaces the last instead of adding to the number running.
    for (const Tint& t : {Tint{"GREEN", QColor(0x30, 0xD1, 0x58)}, Tint{"Grey", QColor(0x98, 0x98, 0x9D)},
             Tint{"gray", QColor(0x98, 0x98, 0x9D)}, Tint{"#34c759", QColor(0x34, 0xC7, 0x59)},
             Tint{"34C759", QColor(0x34, 0xC7, 0x59)}, Tint{"#FFFFFF", QColor(Qt::white)}}) {
        ASSERT_EQ(outcome(R"({"action":"start","id":"tint","title":"T","tint":")" + QByteArray(t.text) + R"("})"), u8("ok")) << t.text;
        EXPECT_EQ(module->content(u8("tint"))->tint().rgba(), t.color.rgba()) << t.text;
    }
    const char* names[] = {"red", "orange", "yellow", "green", "mint", "teal", "cyan", "blue", "indigo", "purple", "pink",
        "brown", "gray", "grey", "white"};
    // Checks only that each name resolves to some color, not to which one.
    for (const char* name : names)
        EXPECT_TRUE(ExternalActivities::color(u8(name))) << name;
}

TEST_F(ExternalActivitiesTest, StartRegistersTheActivityAndPeeksWithItsTitle)
{
    EXPECT_EQ(send(R"({"action":"start","id":"build","title":"Building","subtitle":"12 of 80","icon":"hammer.fill",)"
                   R"("tint":"orange","progress":1.7})"),
        R"({"ok":true})");

    // The module puts "api." in front of the client's id, so the center knows this activity as
    // "api.build" while the module's own lookups use "build".
    const OngoingEntry* entry = ongoingEntry(center, u8("api.build"));
    ASSERT_TRUE(entry);
    const LiveActivity& a = entry->activity;
    ExternalActivityContent* content = module->content(u8("build"));
    ASSERT_TRUE(content);
    EXPECT_EQ(a.priority, Priority::Ongoing);
    EXPECT_EQ(a.wingExtra, 24);
    EXPECT_EQ(a.compact.moduleUri, u8("Tavik.ActivityApi"));
    EXPECT_EQ(a.compact.typeName, u8("ExternalActivityView"));
    // The compact view and the detail share one content object, so a later change to it reaches
    // both without a new registration.
    EXPECT_EQ(a.compact.model, content);
    ASSERT_TRUE(a.detail);
    EXPECT_EQ(a.detail->typeName, u8("ExternalActivityDetail"));
    EXPECT_EQ(a.detail->model, content);
    EXPECT_FALSE(a.minimal);
    EXPECT_FALSE(entry->tabID);
    EXPECT_TRUE(entry->isActive());
    EXPECT_EQ(center.topOngoing()->id.rawValue, u8("api.build"));

    // The peek carries the same id as the registered activity, unlike an alert, which gets a
    // prefix of its own.
    EXPECT_EQ(transientID(center), u8("api.build"));
    EXPECT_TRUE(center.transientPeeks());
    EXPECT_EQ(*center.transient(), a) << "the peek is the registered activity";
    EXPECT_EQ(announcer.said, QStringList{u8("Building")});

    EXPECT_EQ(content->title(), u8("Building"));
    EXPECT_EQ(content->subtitle(), u8("12 of 80"));
    EXPECT_EQ(content->symbol(), u8("hammer.fill"));
    EXPECT_EQ(content->tint().rgb(), QColor(0xFF, 0x9F, 0x0A).rgb());
    EXPECT_EQ(content->trailing(), ExternalActivityContent::Trailing::ofProgress(1)) << "1.7 is a full ring";
    // The start time comes from the injected wall clock, which is why it can be compared exactly.
    EXPECT_EQ(content->startedAt(), wall.now());

    scheduler.advance(3s);
    EXPECT_FALSE(center.transient()) << "the peek is the center's default 3 s";
    EXPECT_TRUE(ongoingEntry(center, u8("api.build"))) << "the activity stays in the wings";

    // Defaults, an unknown icon, and the other end of the clamp.
    logs.clear();
    // A start has no earlier symbol to keep, so an unknown icon falls back to the default and is
    // only logged; the request still succeeds.
    ASSERT_EQ(outcome(R"({"action":"start","id":"b","title":"B","icon":"no.such.symbol","progress":-3})"), u8("ok"));
    EXPECT_EQ(apiLog(), QStringList{u8("No SF Symbol “no.such.symbol” on this Mac; using terminal.fill")});
    ExternalActivityContent* b = module->content(u8("b"));
    EXPECT_EQ(b->symbol(), u8("terminal.fill"));
    EXPECT_EQ(b->tint(), QColor(Qt::white));
    EXPECT_FALSE(b->subtitle());
    EXPECT_EQ(b->trailing(), ExternalActivityContent::Trailing::ofProgress(0)) << "-3 is an empty ring";
}

TEST_F(ExternalActivitiesTest, ValueKeepsItsFirstEightCharactersAndEmptyValueOrFalseTimerShowNothing)
{
    // "é" as e and a combining accent and a flag are one character each.
    const QString value = u8("e\u0301🇳🇴3456789X");
    ASSERT_EQ(outcome(u8(R"({"action":"start","id":"v","title":"V","value":")").toUtf8() + value.toUtf8() + R"("})"), u8("ok"));
    // The limit counts characters as a reader sees them, not UTF-16 units. The accented e is one,
    // the flag is two, and 3 to 8 fill the rest, so "9X" is dropped. That leaves 12 units: 2 for
    // the accented e, 4 for the flag and 6 digits. Cutting at 8 units would have lost most of the
    // digits.
    EXPECT_EQ(module->content(u8("v"))->value(), u8("e\u0301🇳🇴345678"));
    ASSERT_EQ(outcome(R"({"action":"start","id":"v","title":"V","value":"  padded  "})"), u8("ok"));
    // Two spaces and six letters make eight, so the trailing spaces are lost to the limit and not
    // to trimming.
    EXPECT_EQ(module->content(u8("v"))->value(), u8("  padded")) << "stored as sent, untrimmed";
    ASSERT_EQ(outcome(R"({"action":"start","id":"v","title":"V","value":""})"), u8("ok"));
    // An empty value selects no trailing kind at all, rather than a value with empty text.
    EXPECT_EQ(module->content(u8("v"))->trailingKind(), Kind::None);
    ASSERT_EQ(outcome(R"({"action":"start","id":"v","title":"V","timer":false})"), u8("ok"));
    EXPECT_EQ(module->content(u8("v"))->trailingKind(), Kind::None);
}

// A start of a running id counts as a complete new description: fields left out go back to their
// defaults, whereas an update would keep them.
TEST_F(ExternalActivitiesTest, StartOfARunningIDReplacesEveryFieldInPlaceAndRestarts)
{
    ASSERT_EQ(outcome(R"({"action":"start","id":"job","title":"One","subtitle":"s","icon":"hammer.fill","tint":"red",)"
                      R"("timer":true,"priority":"high"})"),
        u8("ok"));
    ASSERT_EQ(outcome(R"({"action":"start","id":"other","title":"Other"})"), u8("ok"));
    ExternalActivityContent* content = module->content(u8("job"));
    EXPECT_EQ(ongoingEntry(center, u8("api.job"))->activity.priority, Priority::Indicator) << "high is indicator";
    EXPECT_EQ(center.topOngoing()->id.rawValue, u8("api.job")) << "ahead of an ordinary ongoing activity registered later";

    // Both clocks move by the same amount. The 90 s also outlast the peeks of both starts, so a
    // transient seen after the restart can only come from the restart.
    scheduler.advance(90s);
    wall.addSecs(90);
    // 90 s reads as "1m": the text shows whole minutes and drops the remaining 30 s.
    EXPECT_EQ(content->timerText(), u8("1m"));
    announcer.said.clear();
    ASSERT_EQ(outcome(R"({"action":"start","id":"job","title":"Two"})"), u8("ok"));

    // Views hold this object as their model, so a restart has to change it rather than replace it.
    EXPECT_EQ(module->content(u8("job")), content) << "the same content object, changed in place";
    EXPECT_EQ(content->title(), u8("Two"));
    EXPECT_FALSE(content->subtitle());
    EXPECT_EQ(content->symbol(), u8("terminal.fill"));
    EXPECT_EQ(content->tint(), QColor(Qt::white));
    EXPECT_EQ(content->trailingKind(), Kind::None);
    EXPECT_EQ(content->startedAt(), wall.now());
    EXPECT_EQ(ongoingIDs(center), (QStringList{u8("api.job"), u8("api.other")})) << "moved back to ongoing in its place";
    EXPECT_EQ(ongoingEntry(center, u8("api.job"))->activity.priority, Priority::Ongoing);
    EXPECT_EQ(transientID(center), u8("api.job")) << "a restart peeks again";
    EXPECT_EQ(announcer.said, QStringList{u8("Two")});

    // The wall clock has not moved since this start, so the timer must read zero; counting from an
    // earlier start would show more.
    ASSERT_EQ(outcome(R"({"action":"start","id":"job","title":"Three","timer":true})"), u8("ok"));
    EXPECT_EQ(content->timerText(), u8("0s")) << "the timer counts again from zero";
}

TEST_F(ExternalActivitiesTest, UpdateChangesOnlyWhatItGivesAndKeepsTheStart)
{
    ASSERT_EQ(outcome(R"({"action":"start","id":"job","title":"Job","subtitle":"first","icon":"hammer.fill","tint":"blue",)"
                      R"("timer":true})"),
        u8("ok"));
    ExternalActivityContent* content = module->content(u8("job"));
    const QDateTime started = content->startedAt();
    // Five seconds outlast the 3 s peek of the start, so a transient found after the update would
    // have to be the update's own.
    scheduler.advance(5s);
    wall.addSecs(5);
    ASSERT_FALSE(center.transient());

    // An empty subtitle differs from a missing one: empty clears the field, missing keeps it. The
    // title has no such clearing form, since a blank title is refused.
    ASSERT_EQ(outcome(R"({"action":"update","id":"job","subtitle":""})"), u8("ok"));
    EXPECT_FALSE(content->subtitle()) << "an empty subtitle clears it";
    EXPECT_EQ(content->title(), u8("Job"));
    EXPECT_EQ(content->symbol(), u8("hammer.fill"));
    EXPECT_EQ(content->tint().rgb(), QColor(0x0A, 0x84, 0xFF).rgb());
    EXPECT_EQ(content->trailingKind(), Kind::Timer);
    EXPECT_EQ(content->timerText(), u8("5s")) << "the timer keeps counting";
    EXPECT_EQ(content->startedAt(), started);
    EXPECT_FALSE(center.transient()) << "an update does not peek";

    logs.clear();
    // With an activity already running, an unknown icon keeps the current symbol instead of the
    // default. The title's outer spaces are kept too; blankness is tested without altering the
    // stored text.
    ASSERT_EQ(outcome(R"({"action":"update","id":"job","icon":"no.such.symbol","title":" Renamed ","timer":false})"), u8("ok"));
    EXPECT_EQ(content->symbol(), u8("hammer.fill")) << "an unknown icon keeps the current symbol";
    EXPECT_EQ(apiLog(), QStringList{u8("No SF Symbol “no.such.symbol” on this Mac; using hammer.fill")});
    EXPECT_EQ(content->title(), u8(" Renamed "));
    EXPECT_EQ(content->trailingKind(), Kind::None) << "a false timer clears the right wing";

    ASSERT_EQ(outcome(R"({"action":"update","id":"job","value":"42","tint":"#102030","priority":"high"})"), u8("ok"));
    EXPECT_EQ(content->value(), u8("42"));
    EXPECT_EQ(content->tint().rgb(), QColor(0x10, 0x20, 0x30).rgb());
    EXPECT_EQ(ongoingEntry(center, u8("api.job"))->activity.priority, Priority::Indicator);
    ASSERT_EQ(outcome(R"({"action":"update","id":"job","priority":"normal","hold":true})"), u8("ok"));
    EXPECT_EQ(ongoingEntry(center, u8("api.job"))->activity.priority, Priority::Ongoing);
    EXPECT_EQ(content->startedAt(), started);
}

TEST_F(ExternalActivitiesTest, EndRemovesTheActivityOrTurnsItIntoAFinalAlert)
{
    ASSERT_EQ(outcome(R"({"action":"start","id":"a","title":"Alpha","icon":"hammer.fill","tint":"red","subtitle":"old"})"), u8("ok"));
    ASSERT_EQ(transientID(center), u8("api.a"));
    // The start's peek is still on screen here, since no time has passed, so this end has to
    // remove both the registration and the peek.
    ASSERT_EQ(outcome(R"({"action":"end","id":"a","tint":"blue","value":"x"})"), u8("ok"))
        << "a tint and a trailing alone ask for no final alert";
    EXPECT_TRUE(module->runningIDs().isEmpty());
    EXPECT_FALSE(ongoingEntry(center, u8("api.a")));
    EXPECT_FALSE(center.transient()) << "its showing peek ended with it";
    EXPECT_TRUE(module->recentAlerts().isEmpty());

    ASSERT_EQ(outcome(R"({"action":"start","id":"a","title":"Alpha","icon":"hammer.fill","tint":"red","subtitle":"old"})"), u8("ok"));
    // The tint is checked before anything is removed. In the other order, a refused request would
    // already have ended the activity.
    ASSERT_EQ(outcome(R"({"action":"end","id":"a","tint":"nope","subtitle":"x"})"),
        u8("Unknown color “nope”. Use a name like green, or hex like #34C759."));
    EXPECT_EQ(module->runningIDs(), QStringList{u8("a")}) << "a refused end leaves the activity running";

    announcer.said.clear();
    // A subtitle alone is enough for a final alert while the activity runs, because the title,
    // symbol and tint are taken from it. The old subtitle is not carried over.
    ASSERT_EQ(outcome(R"({"action":"end","id":"a","subtitle":"done"})"), u8("ok"));
    EXPECT_TRUE(module->runningIDs().isEmpty());
    EXPECT_FALSE(ongoingEntry(center, u8("api.a")));
    const auto shown = center.transient();
    ASSERT_TRUE(shown);
    // Alerts use the prefix "api-alert.", so an alert and a running activity may share a client id
    // without clashing in the center.
    EXPECT_EQ(shown->id.rawValue, u8("api-alert.a"));
    EXPECT_EQ(shown->priority, Priority::Alert);
    EXPECT_EQ(shown->wingExtra, 24);
    EXPECT_TRUE(center.transientPeeks());
    auto* alert = qobject_cast<ExternalActivityContent*>(shown->compact.model.data());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), u8("Alpha")) << "the running title, symbol and tint";
    EXPECT_EQ(alert->symbol(), u8("hammer.fill"));
    EXPECT_EQ(alert->tint().rgb(), QColor(0xFF, 0x45, 0x3A).rgb());
    EXPECT_EQ(alert->subtitle(), u8("done"));
    EXPECT_EQ(alert->trailingKind(), Kind::None);
    EXPECT_EQ(announcer.said, QStringList{u8("Alpha")});
    EXPECT_EQ(module->recentAlerts(), QList<ActivityID>{ActivityID(u8("api-alert.a"))});

    // Nothing is running under this id, so the request must bring its own title and the alert gets
    // default looks.
    ASSERT_EQ(outcome(R"({"action":"end","id":"gone","title":"Finished","subtitle":" "})"), u8("ok"));
    // The alert for "a" is still showing and the new one waits behind it; 3 s let the first finish
    // and bring up the second.
    scheduler.advance(3s);
    alert = qobject_cast<ExternalActivityContent*>(center.transient()->compact.model.data());
    ASSERT_EQ(transientID(center), u8("api-alert.gone"));
    EXPECT_EQ(alert->symbol(), u8("bell.fill")) << "not running: the bell in white";
    EXPECT_EQ(alert->tint(), QColor(Qt::white));
    EXPECT_FALSE(alert->subtitle()) << "a blank subtitle is none";
}

TEST_F(ExternalActivitiesTest, RecentAlertsLetTheOldestGoAndARepeatedIDOnlyMoves)
{
    // The first alert shows at once and the other two wait in the center's queue. Three is also
    // how many recent alerts the module remembers.
    for (const char* id : {"one", "two", "three"})
        ASSERT_EQ(outcome(R"({"action":"alert","title":"T","id":")" + QByteArray(id) + R"("})"), u8("ok"));
    ASSERT_EQ(transientID(center), u8("api-alert.one"));
    EXPECT_TRUE(center.isShowingOrQueued(u8("api-alert.three")));

    // The id is already in the list, so the size stays at three and nothing has to be dropped:
    // one, two, three becomes one, three, two.
    ASSERT_EQ(outcome(R"({"action":"alert","title":"Again","id":"two"})"), u8("ok"));
    EXPECT_EQ(module->recentAlerts(),
        (QList<ActivityID>{ActivityID(u8("api-alert.one")), ActivityID(u8("api-alert.three")), ActivityID(u8("api-alert.two"))}));
    EXPECT_EQ(transientID(center), u8("api-alert.one")) << "a repeated id drops nothing";

    // A fourth distinct id pushes out "one", and the module also ends it in the center. It was on
    // screen, so the next in the queue, "three", takes its place.
    ASSERT_EQ(outcome(R"({"action":"alert","title":"T","id":"four"})"), u8("ok"));
    EXPECT_EQ(module->recentAlerts(),
        (QList<ActivityID>{ActivityID(u8("api-alert.three")), ActivityID(u8("api-alert.two")), ActivityID(u8("api-alert.four"))}));
    EXPECT_EQ(transientID(center), u8("api-alert.three")) << "the oldest, on screen, was ended";
    // The same step again: three, two, four plus five leaves two, four, five, and "three" is ended
    // while showing.
    ASSERT_EQ(outcome(R"({"action":"alert","title":"T","id":"five"})"), u8("ok"));
    EXPECT_EQ(transientID(center), u8("api-alert.two"));
    EXPECT_FALSE(center.isShowingOrQueued(u8("api-alert.three")));
    for (const char* id : {"api-alert.two", "api-alert.four", "api-alert.five"})
        EXPECT_TRUE(center.isShowingOrQueued(u8(id))) << id;

    // Without an id: a fresh upper-case UUID each time; a running activity of an alert's id is
    // left alone.
    ASSERT_EQ(outcome(R"({"action":"start","id":"run","title":"Run"})"), u8("ok"));
    ASSERT_EQ(outcome(R"({"action":"alert","title":"Ping"})"), u8("ok"));
    ASSERT_EQ(outcome(R"({"action":"alert","title":"Ping"})"), u8("ok"));
    ASSERT_EQ(outcome(R"({"action":"alert","id":"run","title":"Ping"})"), u8("ok"));
    const QList<ActivityID>& recent = module->recentAlerts();
    ASSERT_EQ(recent.size(), 3);
    // Matches the generated id with its prefix; only upper-case hex digits are accepted.
    static const QRegularExpression uuid(u8("^api-alert\\.[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    EXPECT_TRUE(uuid.match(recent[0].rawValue).hasMatch()) << recent[0].rawValue.toStdString();
    EXPECT_TRUE(uuid.match(recent[1].rawValue).hasMatch()) << recent[1].rawValue.toStdString();
    // Two alerts with the same title and no id must not replace each other, so each gets its own
    // id.
    EXPECT_NE(recent[0], recent[1]);
    // An alert for the id of a running activity lands under the alert prefix and leaves that
    // activity's content unchanged.
    EXPECT_EQ(recent[2].rawValue, u8("api-alert.run"));
    EXPECT_EQ(module->runningIDs(), QStringList{u8("run")});
    EXPECT_EQ(module->content(u8("run"))->title(), u8("Run"));
}

TEST_F(ExternalActivitiesTest, AlertContentLivesWhileTheCenterMayShowIt)
{
    ASSERT_EQ(outcome(R"({"action":"alert","id":"a","title":"First","value":"1"})"), u8("ok"));
    // A QPointer turns null when its object is deleted, so it can watch the content's lifetime
    // without extending it.
    QPointer<QObject> first = center.transient()->compact.model.data();
    ASSERT_EQ(outcome(R"({"action":"alert","id":"a","title":"Second"})"), u8("ok"));
    QPointer<QObject> second = center.transient()->compact.model.data();
    EXPECT_EQ(second->property("title").toString(), u8("Second")) << "a repeated id replaces the showing alert";
    // Objects released with deleteLater() are destroyed only when their deferred-delete event is
    // handled. The event is delivered by hand here, because no event loop is running in the test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "the replaced alert's content is let go";
    ASSERT_TRUE(second);

    // Letting an alert run out does not release its content at once. The module does that when the
    // next alert arrives, so the check comes only after a third alert.
    scheduler.advance(3s);
    ASSERT_FALSE(center.transient());
    ASSERT_EQ(outcome(R"({"action":"alert","id":"b","title":"Third"})"), u8("ok"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second) << "a finished alert's content is let go with the next alert";
    EXPECT_TRUE(center.transient()->compact.model);
}

TEST_F(ExternalActivitiesTest, TimeToLiveEndsTheActivityAndEveryUpdateRestartsIt)
{
    ASSERT_EQ(outcome(R"({"action":"start","id":"slow","title":"Slow"})"), u8("ok"));
    // The update comes 1700 s after the start. Another 1799 s make 3499 s since the start but only
    // 1799 since the update, so the activity must still run, and one more second ends it.
    scheduler.advance(1700s);
    ASSERT_EQ(outcome(R"({"action":"update","id":"slow","value":"1"})"), u8("ok"));
    scheduler.advance(1799s);
    EXPECT_EQ(module->runningIDs(), QStringList{u8("slow")}) << "the update restarted the 1800 s";
    logs.clear();
    scheduler.advance(1s);
    EXPECT_TRUE(module->runningIDs().isEmpty());
    EXPECT_FALSE(ongoingEntry(center, u8("api.slow")));
    EXPECT_EQ(apiLog(), QStringList{u8("No word on “slow” for 1800.000000 s; ending it")});
    EXPECT_TRUE(module->recentAlerts().isEmpty()) << "an expiry posts no final alert";

    ASSERT_EQ(outcome(R"({"action":"start","id":"quick","title":"Quick","ttl":5})"), u8("ok"));
    // The second ttl replaces the first and starts counting at once, so the activity outlives its
    // original 5 s.
    ASSERT_EQ(outcome(R"({"action":"update","id":"quick","ttl":20})"), u8("ok"));
    scheduler.advance(19s);
    // This update names no ttl, so it restarts the stored 20 s, not the first 5 s or the default
    // 1800 s. After another 19 s it still runs, and at 20 s it ends.
    ASSERT_EQ(outcome(R"({"action":"update","id":"quick","title":"Still"})"), u8("ok"));
    scheduler.advance(19s);
    EXPECT_EQ(module->runningIDs(), QStringList{u8("quick")}) << "the updated ttl holds for later re-armings";
    scheduler.advance(1s);
    EXPECT_TRUE(module->runningIDs().isEmpty());
    EXPECT_TRUE(logs.contains(u8("No word on “quick” for 20.000000 s; ending it"), u8("activity-api")));
    // An expired activity is forgotten entirely; a late update doesn't revive it.
    EXPECT_EQ(outcome(R"({"action":"update","id":"quick","title":"Late"})"), u8("No activity “quick”. Start it first."));
}

TEST_F(ExternalActivitiesTest, HeldActivityEndsWithItsConnection)
{
    ASSERT_EQ(outcome(R"({"action":"start","id":"held","title":"Held","hold":true})"), u8("ok"));
    // Hold and ttl can be combined: the activity ends at whichever comes first, the 60 s or the
    // loss of the connection.
    ASSERT_EQ(outcome(R"({"action":"start","id":"timed","title":"Timed","hold":true,"ttl":60})"), u8("ok"));
    SocketTestClient other(path);
    // The update from the second client doesn't move the hold to that client. The activity still
    // ends below when the first one closes.
    ASSERT_EQ(outcome(R"({"action":"update","id":"held","subtitle":"from elsewhere"})", &other), u8("ok"))
        << "another client may update a held activity";
    ASSERT_EQ(outcome(R"({"action":"start","id":"kept","title":"Kept","hold":true})"), u8("ok"));
    ASSERT_EQ(outcome(R"({"action":"start","id":"kept","title":"Kept","ttl":86400})", &other), u8("ok"))
        << "a start without hold releases it";

    // 23 h are 82800 s: past the 60 s of "timed" but short of the 86400 s of "kept".
    scheduler.advance(23h);
    EXPECT_EQ(module->runningIDs(), (QStringList{u8("held"), u8("kept")})) << "held without ttl never expires";
    // "timed" has just expired, so it is started again to be running when the connection closes.
    // The scheduler stands still from here to that check, so its ttl can't be what ends it.
    ASSERT_EQ(outcome(R"({"action":"start","id":"timed","title":"Timed","hold":true,"ttl":60})"), u8("ok"));
    ASSERT_EQ(outcome(R"({"action":"start","id":"kept","title":"Kept","ttl":3600})", &other), u8("ok"));

    client->close();
    // The server learns of the closed connection through the event loop, so events are pumped
    // until the effect shows. The wait names only "held"; the next check then requires that
    // "timed" has gone as well.
    ASSERT_TRUE(tavik::test::pumpUntil([&] { return !module->runningIDs().contains(u8("held")); }));
    EXPECT_EQ(module->runningIDs(), QStringList{u8("kept")}) << "both held activities ended with their connection";
    EXPECT_FALSE(ongoingEntry(center, u8("api.held")));
    EXPECT_FALSE(ongoingEntry(center, u8("api.timed")));
    EXPECT_TRUE(ongoingEntry(center, u8("api.kept")));

    // A hold that comes without a connection is ignored: the default time-to-live applies.
    ActivityRequest request;
    request.action = ActivityRequest::Action::Start;
    request.id = u8("noconn");
    request.title = u8("No connection");
    request.hold = true;
    ASSERT_TRUE(module->handle(request, std::nullopt).ok);
    scheduler.advance(1800s);
    EXPECT_FALSE(module->runningIDs().contains(u8("noconn")));
}

TEST_F(ExternalActivitiesTest, AtMostSixteenRunning)
{
    // The ids run from n0 to n15, which fills the limit exactly.
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(outcome(R"({"action":"start","title":"T","id":"n)" + QByteArray::number(i) + R"("})"), u8("ok"));
    logs.clear();
    EXPECT_EQ(outcome(R"({"action":"start","id":"extra","title":"T","icon":"nope.symbol"})"),
        u8("Too many activities; end some first (at most 16)."));
    EXPECT_EQ(apiLog(), (QStringList{u8("No SF Symbol “nope.symbol” on this Mac; using terminal.fill"),
                            u8("Refused start: Too many activities; end some first (at most 16).")}))
        << "the icon is looked at before the count";
    EXPECT_EQ(module->runningIDs().size(), 16);
    EXPECT_FALSE(ongoingEntry(center, u8("api.extra")));
    // Replacing a running id adds nothing to the count, so it is accepted even at the limit.
    EXPECT_EQ(outcome(R"({"action":"start","id":"n7","title":"Replaced"})"), u8("ok"));
    EXPECT_EQ(module->content(u8("n7"))->title(), u8("Replaced"));
    EXPECT_EQ(ongoingIDs(center).indexOf(u8("api.n7")), 7) << "replaced in place";
    ASSERT_EQ(outcome(R"({"action":"alert","id":"extra","title":"Alerts are not counted"})"), u8("ok"));
    // Ending one activity frees a slot, and the id refused before is now accepted.
    ASSERT_EQ(outcome(R"({"action":"end","id":"n0"})"), u8("ok"));
    EXPECT_EQ(outcome(R"({"action":"start","id":"extra","title":"T"})"), u8("ok"));
}

TEST_F(ExternalActivitiesTest, StopEndsEveryActivityAndLeavesQueuedAlerts)
{
    ASSERT_EQ(outcome(R"({"action":"start","id":"a","title":"A","hold":true})"), u8("ok"));
    ASSERT_EQ(outcome(R"({"action":"start","id":"b","title":"B"})"), u8("ok"));
    // The alert waits behind the peeks of the two starts. Stopping ends those activities but must
    // not take the waiting alert along.
    ASSERT_EQ(outcome(R"({"action":"alert","id":"c","title":"C"})"), u8("ok"));
    module->stop();
    EXPECT_TRUE(module->runningIDs().isEmpty());
    EXPECT_TRUE(center.ongoing().isEmpty());
    EXPECT_FALSE(module->server()->isListening());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(center.isShowingOrQueued(u8("api-alert.c")));
    // Stopping also closes connected clients, so a client waiting on the socket sees the end
    // instead of hanging.
    EXPECT_TRUE(client->waitForClose());
    // A second stop finds nothing left to end and must be accepted.
    module->stop();
}

TEST_F(ExternalActivitiesTest, AGoneModuleAnswersThatTavikIsQuitting)
{
    // The handler is the function that turns a request line and a connection number into an answer
    // line. It can outlive the module, so it has to notice that the module is gone.
    auto handler = ExternalActivities::responder(module.get());
    EXPECT_EQ(handler(R"({"action":"start","id":"a","title":"A"})", 1), R"({"ok":true})");
    module.reset();
    // The input is deliberately not JSON: getting the quitting text and not the JSON error shows
    // that the module is checked for before the line is decoded.
    EXPECT_EQ(handler("not even JSON", 1), R"({"error":"Tavik is quitting.","ok":false})");
}

TEST_F(ExternalActivitiesTest, WithoutTheCenterRequestsAreStillAnswered)
{
    // Made with no socket server and never started, so it has neither a server nor a center.
    // Requests must still keep the module's own records.
    ExternalActivities alone(nullptr, 1800, scheduler, wall.reader());
    EXPECT_FALSE(alone.server());
    ActivityRequest request;
    request.action = ActivityRequest::Action::Start;
    request.id = u8("a");
    request.title = u8("A");
    EXPECT_TRUE(alone.handle(request, std::nullopt).ok);
    EXPECT_EQ(alone.runningIDs(), QStringList{u8("a")});
    // Only the action changes; the id and title from the start are reused. The alert is recorded
    // beside the running activity.
    request.action = ActivityRequest::Action::Alert;
    EXPECT_TRUE(alone.handle(request, std::nullopt).ok);
    EXPECT_EQ(alone.recentAlerts().size(), 1);
    // The time-to-live runs on the scheduler handed to the constructor, so it works without a
    // center.
    scheduler.advance(1800s);
    EXPECT_TRUE(alone.runningIDs().isEmpty());
    alone.stop();
}

TEST_F(ExternalActivitiesTest, PreviewsShareOneIDAndRestartItsTenSeconds)
{
    const QList<ActivityPreview> previews = module->previews();
    ASSERT_EQ(previews.size(), 3);
    EXPECT_EQ(previews[0].title, u8("Script: Progress"));
    EXPECT_EQ(previews[1].title, u8("Script: Timer"));
    EXPECT_EQ(previews[2].title, u8("Script: Alert"));

    // A preview goes through the same path as a client's request, under the fixed id "preview", so
    // its result can be read like any other activity.
    previews[0].show();
    ExternalActivityContent* content = module->content(u8("preview"));
    ASSERT_TRUE(content);
    EXPECT_EQ(content->title(), u8("Building Tavik"));
    EXPECT_EQ(content->subtitle(), u8("112 of 180 files"));
    EXPECT_EQ(content->symbol(), u8("hammer.fill"));
    EXPECT_EQ(content->progress(), 0.62);
    EXPECT_EQ(transientID(center), u8("api.preview"));

    // 8 s and then 9 s make 17 s since the first preview, more than its 10 s. The activity
    // survives because the second preview restarted the count.
    scheduler.advance(8s);
    previews[1].show();
    EXPECT_EQ(module->content(u8("preview")), content) << "replaced in place";
    EXPECT_EQ(content->title(), u8("make test"));
    EXPECT_EQ(content->trailingKind(), Kind::Timer);
    scheduler.advance(9s);
    ASSERT_EQ(module->runningIDs(), QStringList{u8("preview")}) << "its 10 s started again";

    previews[2].show();
    // The timer preview's peek ended during the 9 s, so the alert shows at once instead of
    // queuing.
    EXPECT_EQ(transientID(center), u8("api-alert.preview"));
    auto* alert = qobject_cast<ExternalActivityContent*>(center.transient()->compact.model.data());
    EXPECT_EQ(alert->title(), u8("Tests passed"));
    EXPECT_EQ(alert->symbol(), u8("checkmark.circle.fill"));
    EXPECT_EQ(module->content(u8("preview")), content) << "the alert leaves the running preview alone";
    // 9 s plus 1 s complete the 10 s of the second preview, so the alert in between did not
    // restart them.
    scheduler.advance(1s);
    EXPECT_TRUE(module->runningIDs().isEmpty());

    module.reset();
    previews[0].show(); // does nothing once the module is gone
}
