/*
 * Pins down the JSON lines exchanged over the activity socket, both as text on the wire and as
 * decoded records. The first test sends its lines through a real server and client, where answer()
 * decodes each one and turns the outcome into a response; the next two call the request and
 * response codecs directly. Encoded responses are compared byte for byte, so key order and slash
 * escaping are part of what is checked. The last test changes the process environment to see which
 * socket path is chosen, and puts it back when done.
 */
#include "activityapi/ActivityRequest.h"
#include "activityapi/ActivityResponse.h"
#include "activityapi/ActivitySocketServer.h"

#include "SocketTestClient.h"
#include "TempDir.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace tavik;
using tavik::test::SocketTestClient;

namespace {

// Takes UTF-16 literals so that curly quotes come out as UTF-8 whatever the compiler's narrow
// encoding is: U+201C becomes the three bytes E2 80 9C.
QByteArray utf8(const char16_t* text)
{
    return QString::fromUtf16(text).toUtf8();
}

// What the activity socket answers for a line that decodes or not (the actions themselves are
// not this test's business).
std::optional<QByteArray> answer(const QByteArray& line, ActivitySocketServer::ClientID)
{
    // decode() yields a variant: an ActivityAPIError supplies the message of the failure line, and
    // whatever else it holds counts as success.
    const auto decoded = ActivityRequest::decode(line);
    if (const auto* error = std::get_if<ActivityAPIError>(&decoded))
        return ActivityResponse::failure(error->message).encode();
    return ActivityResponse::success().encode();
}

} // namespace

TEST(ActivityProtocol, EveryDecodingErrorReachesTheClientAsItsResponseLine)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("notch.sock"));
    ActivitySocketServer server(path, 32);
    server.setOnRequest(answer);
    ASSERT_TRUE(server.start());
    SocketTestClient client(path);

    // Response keys come in alphabetical order, error before ok, with no spaces. For the key id
    // the line reads {"error":"“id” has the wrong type.","ok":false}.
    const auto wrongType = [](const char16_t* key) {
        return utf8(u"{\"error\":\"\u201C") + utf8(key) + utf8(u"\u201D has the wrong type.\",\"ok\":false}");
    };
    // The doubled backslash in the literal leaves one on the wire, since the encoder writes a
    // slash inside a string as \/.
    const auto unknown = [](const char16_t* key) {
        return utf8(u"{\"error\":\"Unknown \u201C") + utf8(key) + utf8(u"\u201D value. See Docs\\/ActivityAPI.md.\",\"ok\":false}");
    };
    const QByteArray missingAction = utf8(u"{\"error\":\"Missing \u201Caction\u201D.\",\"ok\":false}");
    const QByteArray notJSON = R"({"error":"Not valid JSON.","ok":false})";
    const QByteArray ok = R"({"ok":true})";

    // Each pair is a line to send and the exact answer to it. Type and value are told apart:
    // "action":1 has the wrong type, while "action":"Start" is a string that matches no action, as
    // names are case-sensitive. A top-level value that is no object has no key to name, so its
    // error shows a question mark. An unpaired surrogate, a raw FF byte and 600 nested brackets
    // count as invalid JSON.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {R"({"id":"x"})", missingAction},
        {"{}", missingAction},
        {R"({"action":"Start"})", unknown(u"action")},
        {R"({"action":"stop"})", unknown(u"action")},
        {R"({"action":""})", unknown(u"action")},
        {R"({"action":null})", wrongType(u"action")},
        {R"({"action":1})", wrongType(u"action")},
        {R"({"action":["start"]})", wrongType(u"action")},
        {R"([{"action":"start"}])", wrongType(u"?")},
        {R"("start")", wrongType(u"?")},
        {"null", wrongType(u"?")},
        {"42", wrongType(u"?")},
        {"true", wrongType(u"?")},
        {R"({"action":"start","id":7})", wrongType(u"id")},
        {R"({"action":"start","title":[]})", wrongType(u"title")},
        {R"({"action":"start","subtitle":{}})", wrongType(u"subtitle")},
        {R"({"action":"start","icon":false})", wrongType(u"icon")},
        {R"({"action":"start","tint":1})", wrongType(u"tint")},
        {R"({"action":"start","progress":"0.5"})", wrongType(u"progress")},
        {R"({"action":"start","progress":true})", wrongType(u"progress")},
        {R"({"action":"start","value":2})", wrongType(u"value")},
        {R"({"action":"start","timer":"true"})", wrongType(u"timer")},
        {R"({"action":"start","timer":1})", wrongType(u"timer")},
        {R"({"action":"start","priority":"urgent"})", unknown(u"priority")},
        {R"({"action":"start","priority":"High"})", unknown(u"priority")},
        {R"({"action":"start","priority":2})", wrongType(u"priority")},
        {R"({"action":"start","ttl":"60"})", wrongType(u"ttl")},
        {R"({"action":"start","hold":1})", wrongType(u"hold")},
        {R"({"action":"start","hold":"yes"})", wrongType(u"hold")},
        // A number a double cannot hold is a value rejected at its key.
        {R"({"action":"start","progress":1e400})", unknown(u"progress")},
        {R"({"action":"start","ttl":-1e999})", unknown(u"ttl")},
        // Only the first problem in key order is reported.
        {R"({"hold":1,"action":"bogus","id":5})", unknown(u"action")},
        {R"({"progress":"x","action":"start","id":5})", wrongType(u"id")},
        {R"({"hold":1,"action":"start","progress":"x"})", wrongType(u"progress")},
        {R"({"ttl":"x","priority":"bad","action":"end"})", unknown(u"priority")},
        // Not JSON at all, or more than one value on the line.
        {"not json", notJSON},
        {R"({"action":"start"} trailing)", notJSON},
        {R"({"action":"start"}{})", notJSON},
        {R"({"action":"start",})", notJSON},
        {R"({'action':'start'})", notJSON},
        {R"({"action":"start","title":"\ud800"})", notJSON},
        {"{\"action\":\"start\",\"title\":\"\xFF\"}", notJSON},
        {QByteArray(600, '[') + QByteArray(600, ']'), notJSON},
        // What decodes is answered ok: null is no value, unknown keys are ignored.
        {R"({"action":"start","priority":null,"progress":1,"extra":{"deep":[1e400]}})", ok},
        {R"({"action":"alert","title":"a/b \u201C\u201D","hold":false,"ttl":0})", ok},
        {"{\"action\":\"end\"}\r", ok},
    };
    // The cases share one connection, and each answer is read before the next line is sent, so a
    // missing answer stops the test at its own case.
    for (const auto& [line, expected] : cases) {
        ASSERT_TRUE(client.write(line + '\n'));
        const std::optional<QByteArray> response = client.readLine();
        ASSERT_TRUE(response.has_value()) << line.toStdString();
        EXPECT_EQ(*response, expected) << line.toStdString();
    }
    // The connection stays open after every failure.
    EXPECT_FALSE(client.isClosed());
    EXPECT_EQ(server.clientCount(), 1);
}

TEST(ActivityProtocol, DecodesEveryFieldAndEncodesBackTheSameRequest)
{
    // Sets every key, plus an unknown one that must be ignored. The integer 1 for progress has to
    // arrive as the double 1.0, and the curly quotes in the title have to survive the conversion
    // from UTF-8.
    const auto decoded = ActivityRequest::decode(utf8(
        u"{\"action\":\"update\",\"id\":\"build-42\",\"title\":\"Building \u201Ctavik\u201D\",\"subtitle\":\"step 3/7\","
        u"\"icon\":\"hammer\",\"tint\":\"#FF8800\",\"progress\":1,\"value\":\"43%\",\"timer\":true,\"priority\":\"high\","
        u"\"ttl\":90.5,\"hold\":false,\"unknown\":[1,2]}"));
    ASSERT_TRUE(std::holds_alternative<ActivityRequest>(decoded));
    const ActivityRequest& r = std::get<ActivityRequest>(decoded);
    ActivityRequest expected;
    expected.action = ActivityRequest::Action::Update;
    expected.id = QStringLiteral("build-42");
    expected.title = QString::fromUtf16(u"Building \u201Ctavik\u201D");
    expected.subtitle = QStringLiteral("step 3/7");
    expected.icon = QStringLiteral("hammer");
    expected.tint = QStringLiteral("#FF8800");
    expected.progress = 1.0;
    expected.value = QStringLiteral("43%");
    expected.timer = true;
    expected.priority = ActivityRequest::Priority::High;
    expected.ttl = 90.5;
    expected.hold = false;
    EXPECT_EQ(r, expected);

    // A client builds its line from the record; absent keys are left out.
    const auto again = ActivityRequest::decode(r.encode());
    ASSERT_TRUE(std::holds_alternative<ActivityRequest>(again));
    // The records are compared and not the text, since the unknown key is gone after the first
    // decoding.
    EXPECT_EQ(std::get<ActivityRequest>(again), r);
    ActivityRequest minimal;
    minimal.action = ActivityRequest::Action::End;
    minimal.id = QStringLiteral("a/b");
    // No null is written for an unset field, and the slash in a/b is escaped as \/.
    EXPECT_EQ(minimal.encode(), R"({"action":"end","id":"a\/b"})");

    const auto bare = ActivityRequest::decode(R"({"action":"alert","priority":null,"title":null})");
    ASSERT_TRUE(std::holds_alternative<ActivityRequest>(bare));
    ActivityRequest alert;
    alert.action = ActivityRequest::Action::Alert;
    // Null for priority and title must leave those fields just as a fresh record has them, so a
    // record with only the action set compares equal.
    EXPECT_EQ(std::get<ActivityRequest>(bare), alert);

    // The list has to hold these four actions in this order; adding or moving one breaks the
    // comparison.
    EXPECT_EQ(allCases<ActivityRequest::Action>(), (std::array{ActivityRequest::Action::Start, ActivityRequest::Action::Update,
                                                        ActivityRequest::Action::End, ActivityRequest::Action::Alert}));
}

TEST(ActivityProtocol, ResponsesAsAClientReadsThem)
{
    EXPECT_EQ(ActivityResponse::success().encode(), R"({"ok":true})");
    // decode() returns an optional, and comparing it with a plain response is also false when it
    // is empty, so this checks both that the line parses and what it says.
    EXPECT_EQ(ActivityResponse::decode(R"({"ok":true})"), ActivityResponse::success());
    EXPECT_EQ(ActivityResponse::decode(R"({"error":"No \/ way","ok":false})"), ActivityResponse::failure(QStringLiteral("No / way")));
    // A null error reads as no error text, yet ok stays false: a failure need not carry a message.
    EXPECT_EQ(ActivityResponse::decode(R"({"ok":false,"error":null})"), (ActivityResponse{false, std::nullopt}));
    // ok is required and must be a real boolean, so the string "true" is refused. An error of the
    // wrong type spoils the whole response even when ok is true, and an empty line gives nothing.
    EXPECT_FALSE(ActivityResponse::decode(R"({"error":"x"})").has_value());
    EXPECT_FALSE(ActivityResponse::decode(R"({"ok":"true"})").has_value());
    EXPECT_FALSE(ActivityResponse::decode(R"({"ok":true,"error":5})").has_value());
    EXPECT_FALSE(ActivityResponse::decode("").has_value());
}

TEST(ActivityProtocol, TheSocketPathComesFromTheEnvironmentOrTheDataFolder)
{
    // A null array means that the variable was not set, which differs from set but empty; the
    // restore at the end relies on that.
    const QByteArray saved = qgetenv("NOTCH_SOCKET");
    const QString fallback =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tavik/notch.sock");
    qunsetenv("NOTCH_SOCKET");
    EXPECT_EQ(ActivitySocketServer::defaultPath(), fallback);
    // An empty variable counts as not set, so the data folder is still used.
    qputenv("NOTCH_SOCKET", "");
    EXPECT_EQ(ActivitySocketServer::defaultPath(), fallback);
    // The value is taken exactly as written: the leading space, the .. and the inner space are
    // kept, and nothing is made absolute.
    qputenv("NOTCH_SOCKET", " relative/../odd path.sock");
    EXPECT_EQ(ActivitySocketServer::defaultPath(), QStringLiteral(" relative/../odd path.sock"));
    // The environment belongs to the whole process, so a leftover value would reach tests that run
    // later. The checks above are EXPECTs, which do not leave the function, so this is reached
    // even after one fails.
    if (saved.isNull())
        qunsetenv("NOTCH_SOCKET");
    else
        qputenv("NOTCH_SOCKET", saved);
}
