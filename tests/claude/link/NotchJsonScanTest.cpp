// The notch tool's own JSON reader must take exactly what the app's decoder takes, and its
// compact form must mean the same value.
#include "JsonScan.h"

#include "claude/link/json/JSONValue.h"

#include <gtest/gtest.h>

using namespace tavik;

// Only agreement is asserted here: a text that both readers refuse passes the first check and is
// then skipped, since there is no value left to compare.
TEST(NotchJsonScan, AcceptsWhatTheAppAcceptsAndKeepsTheValue)
{
    // These sit on either side of the nesting limit: 512 arrays within each other belong to the
    // accepted texts, 513 to the refused ones.
    const std::string deep = std::string(512, '[') + std::string(512, ']');
    const std::string tooDeep = std::string(513, '[') + std::string(513, ']');
    const std::string cases[] = {
        R"({"a" : [1, -0.5e+3, 0, 1E2, true, false, null, "x\ty\u00e9\ud83d\ude00\/"], "b": {}})",
        " \n\t\"text\"\r\n",
        "0", "-0", "1.0e-7", "[]", "{}", "null", deep,
        // Refused by both:
        tooDeep, "01", "1.", ".5", "-", "+1", "1e", "[1,]", "{\"a\":1,}", "{a:1}", "[1] 2", "tru", "nul",
        "\"\\ud800\"", "\"\\udc00x\"", "\"\\ud800\\u0041\"", "\"\\x\"", "\"tab\there\"", "\"\xff\"", "\"\xc0\xaf\"",
        "\"\xed\xa0\x80\"", "\"unterminated", "", "   ", "{\"a\" 1}", "[1 2]",
    };
    for (const std::string& text : cases) {
        const std::optional<JSONValue> app = JSONValue::decode(QByteArrayView(text.data(), qsizetype(text.size())));
        const std::optional<notch::JsonDocument> tool = notch::JsonDocument::parse(text);
        EXPECT_EQ(tool.has_value(), app.has_value()) << text.substr(0, 80);
        if (!tool || !app)
            continue;
        // Strings hold no raw line breaks, so the compact form fits on one line.
        EXPECT_EQ(tool->text.find_first_of("\n\r"), std::string::npos) << tool->text;
        // Decoding the compact form with the app's decoder shows that dropping whitespace changed
        // no value.
        EXPECT_EQ(JSONValue::decode(QByteArrayView(tool->text.data(), qsizetype(tool->text.size()))), app) << tool->text;
    }
}

TEST(NotchJsonScan, FindsTopLevelMembersByTheirDecodedKeys)
{
    const auto doc = notch::JsonDocument::parse(R"( { "hook\u005fevent_name" : "Permission\u0052equest", "n": {"hook_event_name": "inner"}, "x": [1, 2] } )");
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->isObject);
    ASSERT_EQ(doc->members.size(), 3u);
    const auto* event = doc->member("hook_event_name");
    ASSERT_TRUE(event);
    EXPECT_EQ(notch::decodeJsonString(doc->value(*event)), "PermissionRequest");
    EXPECT_EQ(doc->value(*doc->member("x")), "[1,2]");
    // The flags follow the members' order in the document, and true drops a member: here `n` goes,
    // with its comma. What stays keeps its escapes as they were written.
    EXPECT_EQ(doc->withoutMembers({false, true, false}), R"({"hook\u005fevent_name":"Permission\u0052equest","x":[1,2]})");
    EXPECT_FALSE(notch::JsonDocument::parse("[1]")->isObject);
}

TEST(NotchJsonScan, QuotesTextForTheLine)
{
    EXPECT_EQ(notch::quoteJson("a/b \"c\" \\ \n\x01 caf\xc3\xa9"), R"("a/b \"c\" \\ \u000a\u0001 café")");
    // The byte 0xff never occurs in UTF-8, so there is no quoted form to return.
    EXPECT_FALSE(notch::quoteJson("bad \xff"));
}
