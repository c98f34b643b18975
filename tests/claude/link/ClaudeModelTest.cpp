/*
 * Checks how the Claude model types are made from JSON and compared, with no server or process
 * involved. Most tests feed a small JSON text through a type's fromJSON and look at which members
 * are required, which are dropped when they have the wrong type, and how numbers are clamped,
 * rounded or cut. The rest cover the share of a limit's time window that has passed, status texts,
 * lists of agent records, and the equality of sessions, answers and requests.
 */
#include "claude/link/ClaudeAgentRecord.h"
#include "claude/link/ClaudeContextUse.h"
#include "claude/link/ClaudePlanLimit.h"
#include "claude/link/ClaudeSession.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tavik;

namespace {

// Fails the test if the text itself isn't JSON. A rejection in the tests below therefore comes
// from the type's own rules, not from a typing mistake in the input.
JSONValue json(const char* text)
{
    const std::optional<JSONValue> v = JSONValue::decode(QByteArrayView(text));
    EXPECT_TRUE(v.has_value()) << text;
    return v.value_or(JSONValue());
}

// The callers end their text in Z, which makes the result UTC and the tests independent of the
// machine's time zone.
QDateTime at(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

} // namespace

TEST(ClaudePlanLimit, ClampsPercentAndNeedsKindAndNumber)
{
    const std::optional<ClaudePlanLimit> low = ClaudePlanLimit::fromJSON(json(R"({"kind":"five_hour","percentUsed":-3})"));
    ASSERT_TRUE(low);
    EXPECT_EQ(low->percentUsed, 0);
    EXPECT_EQ(low->kind, QStringLiteral("five_hour"));
    EXPECT_FALSE(low->resetsAt);
    // Only the lower end is clamped: -3 becomes 0, but 150 stays 150.
    EXPECT_EQ(ClaudePlanLimit::fromJSON(json(R"({"kind":"seven_day","percentUsed":150})"))->percentUsed, 150);

    for (const char* bad : {R"({"kind":"five_hour","percentUsed":"40"})", R"({"percentUsed":40})",
             R"({"kind":5,"percentUsed":40})", R"({"kind":"five_hour"})", R"(["five_hour",40])", "null"})
        EXPECT_FALSE(ClaudePlanLimit::fromJSON(json(bad))) << bad;
}

TEST(ClaudePlanLimit, ResetDateNeedsAnExplicitZone)
{
    struct Case {
        const char* text;
        const char* expected; // nullptr: no reset date, but the limit is still made
    };
    // Offsets are converted, so 17:00 at +02:00 and 10:00 at -05:00 are both 15:00 UTC. A missing
    // zone, a missing time, month 13 or a space instead of the T gives no reset date.
    const Case cases[] = {
        {"2026-01-01T15:00:00Z", "2026-01-01T15:00:00Z"},
        {"2026-01-01T17:00:00+02:00", "2026-01-01T15:00:00Z"},
        {"2026-01-01T10:00:00-05:00", "2026-01-01T15:00:00Z"},
        {"2026-01-01T15:00:00.250Z", "2026-01-01T15:00:00.250Z"},
        {"2026-01-01T15:00:00", nullptr}, // Qt would read local time
        {"2026-01-01", nullptr},
        {"tomorrow", nullptr},
        {"2026-13-01T15:00:00Z", nullptr},
        {"2026-01-01 15:00:00Z", nullptr},
    };
    for (const Case& c : cases) {
        const JSONValue value = JSONValue::object({{QStringLiteral("kind"), "five_hour"}, {QStringLiteral("percentUsed"), 1},
            {QStringLiteral("resetsAt"), QString::fromLatin1(c.text)}});
        const std::optional<ClaudePlanLimit> limit = ClaudePlanLimit::fromJSON(value);
        ASSERT_TRUE(limit) << c.text;
        if (c.expected) {
            ASSERT_TRUE(limit->resetsAt) << c.text;
            // Compared as milliseconds since the epoch, so the zone each date is stored in doesn't
            // matter and the .250 case still counts.
            EXPECT_EQ(limit->resetsAt->toMSecsSinceEpoch(), QDateTime::fromString(QString::fromLatin1(c.expected), Qt::ISODateWithMs).toMSecsSinceEpoch()) << c.text;
        } else {
            EXPECT_FALSE(limit->resetsAt) << c.text;
        }
    }
    // A reset time given as a number is dropped like an unreadable text, and the limit itself is
    // still made.
    EXPECT_FALSE(ClaudePlanLimit::fromJSON(json(R"({"kind":"five_hour","percentUsed":1,"resetsAt":1767279600})"))->resetsAt);
}

TEST(ClaudePlanLimit, WindowElapsed)
{
    const QDateTime now = at("2026-01-01T12:00:00Z");
    // A negative offset gives a window that has already been reset.
    auto limit = [&](const char* kind, qint64 resetInSeconds) {
        return ClaudePlanLimit{QString::fromLatin1(kind), 10, now.addSecs(resetInSeconds)};
    };
    // Five hours are 18000 seconds, so 9000 left means half has passed. A reset 60 seconds ago
    // would give more than 1 and one in six hours -0.2; both are clamped. For seven days, 302400
    // of 604800 seconds are left.
    EXPECT_DOUBLE_EQ(*limit("five_hour", 9000).windowElapsed(now), 0.5);
    EXPECT_DOUBLE_EQ(*limit("five_hour", -60).windowElapsed(now), 1.0);
    EXPECT_DOUBLE_EQ(*limit("five_hour", 6 * 3600).windowElapsed(now), 0.0);
    EXPECT_DOUBLE_EQ(*limit("seven_day", 3 * 86400 + 43200).windowElapsed(now), 0.5);
    // A kind without a known window length has no share to report, and neither has a limit without
    // a reset date.
    EXPECT_FALSE(limit("spend_limit", 60).windowElapsed(now));
    EXPECT_FALSE((ClaudePlanLimit{QStringLiteral("five_hour"), 10, std::nullopt}).windowElapsed(now));
}

TEST(ClaudeContextUse, RoundsAndClampsPercentAndCutsCounts)
{
    struct Case {
        const char* percent;
        qint64 expected;
    };
    // Halves round up: 0.5 gives 1 and 99.5 gives 100. The value 1e300 doesn't fit any integer
    // type, so it has to be clamped before it is converted.
    for (const Case& c : {Case{"0.4", 0}, {"0.5", 1}, {"99.5", 100}, {"250", 100}, {"-7", 0}, {"-0.5", 0}, {"1e300", 100}, {"42", 42}}) {
        const JSONValue v = json((std::string(R"({"percent":)") + c.percent + "}").c_str());
        const std::optional<ClaudeContextUse> use = ClaudeContextUse::fromJSON(&v);
        ASSERT_TRUE(use) << c.percent;
        EXPECT_EQ(use->percent, c.expected) << c.percent;
    }

    const JSONValue full = json(R"({"percent":12,"tokens":1234.9,"window":"200000"})");
    const std::optional<ClaudeContextUse> use = ClaudeContextUse::fromJSON(&full);
    ASSERT_TRUE(use);
    // Counts are cut, not rounded: 1234.9 gives 1234. A window given as text is dropped without
    // losing the rest.
    EXPECT_EQ(use->tokens, 1234);
    EXPECT_FALSE(use->window);
    EXPECT_EQ(use->percent, 12);

    const JSONValue huge = json(R"({"percent":5,"tokens":1e30,"window":-1e30})");
    // Counts beyond the range of qint64 stop at its ends, because converting such a double
    // directly is undefined in C++.
    EXPECT_EQ(ClaudeContextUse::fromJSON(&huge)->tokens, std::numeric_limits<qint64>::max());
    EXPECT_EQ(ClaudeContextUse::fromJSON(&huge)->window, std::numeric_limits<qint64>::min());

    // A null pointer stands for a member that isn't there and gives no value.
    EXPECT_FALSE(ClaudeContextUse::fromJSON(nullptr));
    for (const char* bad : {R"({"percent":"12"})", R"({"tokens":5})", "[12]", "12"}) {
        const JSONValue v = json(bad);
        EXPECT_FALSE(ClaudeContextUse::fromJSON(&v)) << bad;
    }
}

TEST(ClaudeAgentRecord, DecodesTheListingFields)
{
    const std::optional<ClaudeAgentRecord> r = ClaudeAgentRecord::fromJSON(json(
        R"({"pid":4242,"cwd":"/work","kind":"interactive","startedAt":1797628740395,"sessionId":"s-1",
            "name":"work-57","status":"waiting","waitingFor":"approval","extra":{"ignored":true}})"));
    ASSERT_TRUE(r);
    // The unknown member is ignored, and startedAt is kept as a floating-point number.
    EXPECT_EQ(*r, (ClaudeAgentRecord{4242, QStringLiteral("/work"), QStringLiteral("interactive"), 1797628740395.0,
                      QStringLiteral("s-1"), QStringLiteral("work-57"), ClaudeAgentRecord::Status::Waiting,
                      QStringLiteral("approval")}));
}

TEST(ClaudeAgentRecord, RequiredMembersAndTheirTypes)
{
    // The members that stay valid in most cases, so that each of those differs from a good record
    // by what is written before it. The two cases for cwd and startedAt spell out their own.
    const char* base = R"("cwd":"/w","kind":"background","startedAt":1.5,"sessionId":"s")";
    struct Case {
        std::string members;
        bool decodes;
    };
    // The pid must be a whole number that fits in 32 bits with its sign: 2147483648 is one too
    // many, while -2147483648 is the smallest that fits. The optional name and waitingFor may be
    // null, but a wrong type there fails the record; null isn't accepted for cwd.
    const Case cases[] = {
        {R"("pid":7,"status":"busy",)" + std::string(base), true},
        {R"("status":"busy",)" + std::string(base), false}, // no pid
        {R"("pid":3.5,"status":"busy",)" + std::string(base), false},
        {R"("pid":2147483648,"status":"busy",)" + std::string(base), false},
        {R"("pid":-2147483648,"status":"busy",)" + std::string(base), true},
        {R"("pid":"7","status":"busy",)" + std::string(base), false},
        {R"("pid":7,)" + std::string(base), false}, // no status
        {R"("pid":7,"status":1,)" + std::string(base), false},
        {R"("pid":7,"status":"busy","cwd":null,"kind":"k","startedAt":1,"sessionId":"s")", false},
        {R"("pid":7,"status":"busy","cwd":"/w","kind":"k","startedAt":"1","sessionId":"s")", false},
        {R"("pid":7,"status":"busy","name":null,"waitingFor":null,)" + std::string(base), true},
        {R"("pid":7,"status":"busy","name":3,)" + std::string(base), false},
        {R"("pid":7,"status":"busy","waitingFor":[],)" + std::string(base), false},
    };
    for (const Case& c : cases) {
        const std::string text = "{" + c.members + "}";
        EXPECT_EQ(ClaudeAgentRecord::fromJSON(json(text.c_str())).has_value(), c.decodes) << text;
    }
    const std::string noName = R"({"pid":7,"status":"busy","name":null,)" + std::string(base) + "}";
    EXPECT_FALSE(ClaudeAgentRecord::fromJSON(json(noName.c_str()))->name);
}

TEST(ClaudeAgentRecord, StatusTextsOutsideTheNineAreUnknown)
{
    // Every status must survive the way to text and back, so a new one that is missing from either
    // side fails here. Matching is exact, so "Busy" isn't "busy".
    for (const auto status : allCases<ClaudeAgentRecord::Status>())
        EXPECT_EQ(ClaudeAgentRecord::statusFromText(toString(status)), status);
    EXPECT_EQ(ClaudeAgentRecord::statusFromText(QStringLiteral("Busy")), ClaudeAgentRecord::Status::Unknown);
    EXPECT_EQ(ClaudeAgentRecord::statusFromText(QStringLiteral("compacting")), ClaudeAgentRecord::Status::Unknown);
    EXPECT_EQ(ClaudeAgentRecord::statusFromText(QString()), ClaudeAgentRecord::Status::Unknown);
}

TEST(ClaudeAgentRecord, OneBadElementFailsTheWholeList)
{
    const QByteArray good = R"({"pid":1,"cwd":"/","kind":"k","startedAt":0,"sessionId":"a","status":"idle"})";
    EXPECT_EQ(ClaudeAgentRecord::decodeList("[" + good + "," + good + "]")->size(), 2);
    EXPECT_EQ(ClaudeAgentRecord::decodeList("[]")->size(), 0);
    QString error;
    // The second element lacks only its pid. The list isn't shortened to the good one, and the
    // error text names the missing member.
    EXPECT_FALSE(ClaudeAgentRecord::decodeList("[" + good + R"(,{"cwd":"/","kind":"k","startedAt":0,"sessionId":"b","status":"idle"}])", &error));
    EXPECT_TRUE(error.contains(QStringLiteral("pid"))) << error.toStdString();
    // An object, empty input, an element that isn't an object and an unclosed array all fail,
    // unlike the empty array, which is a valid list of size 0.
    for (const QByteArray& bad : {QByteArray("{}"), QByteArray(""), QByteArray("[1]"), QByteArray("[") + good})
        EXPECT_FALSE(ClaudeAgentRecord::decodeList(bad)) << bad.toStdString();
}

TEST(ClaudeSession, EqualityCoversEveryFieldAndFailedMessages)
{
    ClaudeSession a;
    a.pid = 10;
    a.since = at("2026-01-01T12:00:00Z");
    ClaudeSession b = a;
    EXPECT_EQ(a, b);
    // Equality sees the changed flag while identity() doesn't, so a session can be recognised as
    // the same one after its details change.
    b.isUnseen = true;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.identity(), b.identity());

    EXPECT_EQ(ClaudeSession::State(ClaudeSession::Failed{QStringLiteral("x")}), ClaudeSession::State(ClaudeSession::Failed{QStringLiteral("x")}));
    EXPECT_NE(ClaudeSession::State(ClaudeSession::Failed{QStringLiteral("x")}), ClaudeSession::State(ClaudeSession::Failed{QStringLiteral("y")}));
    EXPECT_NE(ClaudeSession::State(ClaudeSession::Done{}), ClaudeSession::State(ClaudeSession::Idle{}));

    // The chosen options are compared in order, so the same two in reverse make a different
    // answer.
    ClaudeAnswer choose{ClaudeAnswer::Choose{{{QStringLiteral("Which?"), {QStringLiteral("A"), QStringLiteral("B")}}}}};
    ClaudeAnswer reordered{ClaudeAnswer::Choose{{{QStringLiteral("Which?"), {QStringLiteral("B"), QStringLiteral("A")}}}}};
    EXPECT_NE(choose, reordered);
    EXPECT_NE(ClaudeAnswer{ClaudeAnswer::Allow{}}, ClaudeAnswer{ClaudeAnswer::AlwaysAllow{}});

    ClaudeRequest request;
    request.id = 3;
    ClaudeRequest other = request;
    other.alwaysAllowRules.push_back(JSONValue::object({{QStringLiteral("toolName"), "Bash"}}));
    EXPECT_NE(request, other);
    // A new request starts with an empty object as its tool input, not with null.
    EXPECT_EQ(request.toolInput, JSONValue(JSONValue::Object{}));
}
