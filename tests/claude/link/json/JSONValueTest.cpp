/*
 * Pins down how JSON text becomes a `JSONValue` and returns to text: what counts as equal, what
 * the decoder refuses, and the exact bytes each encoding writes. Most cases go through two
 * helpers, one that decodes a text expected to be valid and one that encodes to bytes. Cases about
 * refusal or error details call the decoder directly, because there a missing result is the
 * expected outcome.
 */
#include "claude/link/json/JSONValue.h"

#include <QHash>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

using namespace tavik;

namespace {

// A failed decode is reported with its reason and offset, but the test carries on with a default
// value, so one bad text in a table does not hide the cases after it.
JSONValue decoded(const char* text)
{
    JSONDecodeError error;
    const std::optional<JSONValue> v = JSONValue::decode(QByteArrayView(text), &error);
    EXPECT_TRUE(v.has_value()) << text << ": " << error.reason.toStdString() << " at " << error.offset;
    return v.value_or(JSONValue());
}

// The fallback text is not JSON, so a failed encoding shows up as a plain mismatch with the
// expected bytes.
QByteArray encoded(const JSONValue& v, const JSONEncoding& e = JSONEncoding::standard())
{
    return v.encode(e).value_or("<failed>");
}

} // namespace

TEST(JSONValue, EqualityFollowsJSONNotTheText)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"1", "1.0", true},
        {"1", "1e0", true},
        {"0", "-0", true},
        {"100", "1E2", true},
        {R"({"a":1,"b":[true,null]})", R"({ "b" : [true, null], "a" : 1.0 })", true},
        {R"({"a":{"x":1,"y":2}})", R"({"a":{"y":2,"x":1}})", true},
        {"[1,2]", "[2,1]", false},
        {R"({"a":1})", R"({"a":1,"b":null})", false},
        {R"("\u00e9")", "\"\xC3\xA9\"", true},
        {R"("\/")", R"("/")", true},
        // Six different empties.
        {"null", "false", false},
        {"false", "0", false},
        {"0", "\"\"", false},
        {"\"\"", "[]", false},
        {"[]", "{}", false},
        {"{}", "null", false},
    };
    for (const Case& c : cases) {
        const JSONValue a = decoded(c.a), b = decoded(c.b);
        EXPECT_EQ(a == b, c.equal) << c.a << " vs " << c.b;
        // Equal values must have equal hashes or hashed containers would miss them. Unequal values
        // may share a hash, so nothing is asserted for them.
        if (c.equal) {
            EXPECT_EQ(a.hash(), b.hash()) << c.a << " vs " << c.b;
        }
    }
}

TEST(JSONValue, ServesAsHashKey)
{
    QSet<JSONValue> set;
    set.insert(decoded(R"({"x":[1,2],"y":"z"})"));
    set.insert(decoded(R"({"y":"z","x":[1.0,2.0]})"));
    set.insert(decoded("[2,1]"));
    set.insert(decoded("[1,2]"));
    set.insert(JSONValue(-0.0));
    set.insert(JSONValue(0));
    // Six inserts leave four entries: the two objects are equal despite key order and `1.0`,
    // `-0.0` equals `0`, and `[2,1]` and `[1,2]` remain distinct.
    EXPECT_EQ(set.size(), 4);
    std::unordered_map<JSONValue, int> map;
    map[JSONValue::object({{"k", 1}})] = 7;
    // The key was stored with the integer 1 and is looked up with a decoded `1.0`. A miss would
    // insert a new entry holding 0 instead of returning 7.
    EXPECT_EQ(map[decoded(R"({"k":1.0})")], 7);
}

TEST(JSONValue, LiteralsBuildTheSameValuesAsDecoding)
{
    EXPECT_EQ(JSONValue(3), decoded("3"));
    EXPECT_EQ(JSONValue(3ULL), decoded("3.0"));
    EXPECT_EQ(JSONValue(true).kind(), JSONValue::Kind::Bool);
    // A char literal becomes a one-letter text, not the number of its character code.
    EXPECT_EQ(JSONValue('x'), decoded("\"x\""));
    EXPECT_EQ(JSONValue(u"\u00e9t\u00e9"), decoded("\"\xC3\xA9t\xC3\xA9\""));
    EXPECT_EQ(JSONValue("caf\xC3\xA9"), decoded(R"("caf\u00e9")"));
    EXPECT_EQ(JSONValue::array({1, "a", nullptr, JSONValue::array({})}), decoded(R"([1,"a",null,[]])"));
    // A repeated key keeps its last value.
    const JSONValue o = JSONValue::object({{"a", 1}, {"b", 2}, {"a", "last"}});
    EXPECT_EQ(o, decoded(R"({"b":2,"a":"last"})"));
    EXPECT_EQ(o.object()->size(), 2u);
    // So does a repeated key in a document.
    EXPECT_EQ(decoded(R"({"a":1,"a":2})"), JSONValue::object({{"a", 2}}));
}

TEST(JSONValue, NullInsideContainersIsAValue)
{
    // `member()` returns a null pointer only for an absent key. A key whose value is null gives a
    // valid pointer to a null value, so callers have to test the two separately.
    const JSONValue v = decoded(R"({"list":[null,1],"n":null})");
    ASSERT_NE(v.member("list"), nullptr);
    ASSERT_EQ(v.member("list")->array()->size(), 2u);
    EXPECT_TRUE(v.member("list")->array()->at(0).isNull());
    ASSERT_NE(v.member("n"), nullptr);
    EXPECT_TRUE(v.member("n")->isNull());
    EXPECT_EQ(v.member("missing"), nullptr);
}

TEST(JSONValue, DecodesAnyValueAtTheTopAndOnlyStrictJSON)
{
    // Scalars at the top are values, not errors.
    EXPECT_EQ(decoded(" \"text\" "), JSONValue("text"));
    EXPECT_EQ(decoded("-12.5e1"), JSONValue(-125.0));
    EXPECT_TRUE(decoded("\r\n\tnull").isNull());
    EXPECT_EQ(decoded("false"), JSONValue(false));
    EXPECT_EQ(decoded(R"("\ud83d\ude00")"), JSONValue("\xF0\x9F\x98\x80"));
    EXPECT_EQ(decoded(R"("\b\f\n\r\t\"\\")"), JSONValue("\b\f\n\r\t\"\\"));
    // A number too small for a double rounds to zero and is accepted, while `1e400`, too large for
    // one, is among the refused texts below.
    EXPECT_EQ(decoded("1e-400"), JSONValue(0.0));
    EXPECT_EQ(decoded("4.9e-324"), JSONValue(4.9e-324));

    const char* invalid[] = {
        "",
        "   ",
        "01",
        "1.",
        ".5",
        "+1",
        "-",
        "1e",
        "0x10",
        "NaN",
        "Infinity",
        "1e400",
        "tru",
        "nul",
        "True",
        "'a'",
        "[1,]",
        "[1 2]",
        "{\"a\":1,}",
        "{\"a\" 1}",
        "{a:1}",
        "{\"a\":1}}",
        "{} x",
        "{}{}",
        "\"unterminated",
        "\"tab\there\"",
        "\"\\x\"",
        "\"\\u12\"",
        "\"\\ud800\"",
        "\"\\udc00\"",
        "\"\\ud800\\u0041\"",
        "\"\xC3\"",         // cut short
        "\"\xC0\xAF\"",     // overlong "/"
        "\"\xED\xA0\x80\"", // an encoded surrogate
        "\"\xF4\x90\x80\x80\"", // beyond U+10FFFF
        "\xEF\xBB\xBF{}",   // byte-order mark
    };
    for (const char* text : invalid)
        EXPECT_FALSE(JSONValue::decode(QByteArrayView(text)).has_value()) << text;
    // An embedded zero byte is not whitespace.
    EXPECT_FALSE(JSONValue::decode(QByteArrayView("{}\0", 3)).has_value());
}

TEST(JSONValue, NestingIsBoundedSoOutsideInputCannotExhaustTheStack)
{
    const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
    EXPECT_TRUE(JSONValue::decode(nested(JSONValue::kMaxDepth)).has_value());
    JSONDecodeError error;
    EXPECT_FALSE(JSONValue::decode(nested(JSONValue::kMaxDepth + 1), &error).has_value());
    // Offsets count from zero, so the first bracket beyond the limit, number `kMaxDepth + 1`, is
    // at offset `kMaxDepth`.
    EXPECT_EQ(error.offset, JSONValue::kMaxDepth);
    // A whole line of brackets, as a client may send.
    EXPECT_FALSE(JSONValue::decode(QByteArray(65536, '[')).has_value());
    // Each brace is replaced by `{"a":`, which gives 40000 objects nested through their values, so
    // the limit is tried on objects as well as arrays.
    EXPECT_FALSE(JSONValue::decode(QByteArray(40000, '{').replace("{", "{\"a\":")).has_value());
}

TEST(JSONValue, OutOfRangeNumbersCanBeKeptForTheReader)
{
    // With this option an overflowing number decodes to infinity of the matching sign instead of
    // failing the whole document.
    const std::optional<JSONValue> v = JSONValue::decode("[1e400,-1e999]", nullptr, {.keepOutOfRangeNumbers = true});
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->array()->at(0).toNumber(), HUGE_VAL);
    EXPECT_EQ(v->array()->at(1).toNumber(), -HUGE_VAL);
    // Such a value does not encode.
    EXPECT_FALSE(v->encode().has_value());
    // JSON has no way to write NaN or infinity, so encoding gives no result rather than invalid
    // text.
    EXPECT_FALSE(JSONValue(std::nan("")).encode().has_value());
}

TEST(JSONValue, CompactEncodingsDifferOnlyInSlashes)
{
    // The members are listed out of order on purpose; the expected bytes have them sorted by key.
    const JSONValue v = JSONValue::object({
        {"path", "/tmp/a b"},
        {"quote", "\u201C\u00e9\u201D \xF0\x9F\x98\x80"},
        {"control", "a\"\\\n\r\t\b\f\x01\x1f\x7f"},
        {"n", JSONValue::array({86400, 0.5, -0.0, 1e21, 1e-7, 0.1, 123456789.125})},
        {"e", JSONValue::object({})},
        {"b", JSONValue::array({true, false, nullptr, JSONValue::array({})})},
    });
    const QByteArray rest = "\"b\":[true,false,null,[]],"
                            "\"control\":\"a\\\"\\\\\\n\\r\\t\\b\\f\\u0001\\u001f\x7f\","
                            "\"e\":{},"
                            "\"n\":[86400,0.5,-0,1e+21,1e-07,0.1,123456789.125],";
    EXPECT_EQ(encoded(v), "{" + rest + "\"path\":\"\\/tmp\\/a b\",\"quote\":\"\xE2\x80\x9C\xC3\xA9\xE2\x80\x9D \xF0\x9F\x98\x80\"}");
    EXPECT_EQ(encoded(v, JSONEncoding::slashesUnescaped()),
        "{" + rest + "\"path\":\"/tmp/a b\",\"quote\":\"\xE2\x80\x9C\xC3\xA9\xE2\x80\x9D \xF0\x9F\x98\x80\"}");
    // Keys are escaped like any text.
    EXPECT_EQ(encoded(JSONValue::object({{"a/b", 1}})), R"({"a\/b":1})");
    EXPECT_EQ(encoded(JSONValue("top")), R"("top")");
}

TEST(JSONValue, PrettyFilesAreSortedIndentedAndEndInOneLineFeed)
{
    const JSONValue v = JSONValue::object({
        {"timeout", 86400},
        {"command", "${CLAUDE_PLUGIN_ROOT}/hooks/notch-hook.sh"},
        {"hooks", JSONValue::array({JSONValue::object({{"type", "command"}, {"async", true}}), JSONValue::array({})})},
        {"empty", JSONValue::object({})},
        {"ratio", 0.25},
    });
    // Besides the order and the indent of two spaces, this fixes the space on both sides of the
    // colon, empty containers kept on one line, and slashes left unescaped.
    const QByteArray expected = "{\n"
                                "  \"command\" : \"${CLAUDE_PLUGIN_ROOT}/hooks/notch-hook.sh\",\n"
                                "  \"empty\" : {},\n"
                                "  \"hooks\" : [\n"
                                "    {\n"
                                "      \"async\" : true,\n"
                                "      \"type\" : \"command\"\n"
                                "    },\n"
                                "    []\n"
                                "  ],\n"
                                "  \"ratio\" : 0.25,\n"
                                "  \"timeout\" : 86400\n"
                                "}\n";
    EXPECT_EQ(encoded(v, JSONEncoding::prettyFile()), expected);
    // Even a lone scalar gets the closing line feed.
    EXPECT_EQ(encoded(JSONValue(1), JSONEncoding::prettyFile()), "1\n");
}

TEST(JSONValue, DecodingWhatWasEncodedGivesAnEqualValue)
{
    // The numbers are chosen at the edges of a double: 9007199254740993 is 2^53 + 1, which a
    // double cannot hold exactly, 1.7976931348623157e308 is the largest finite one, and 5e-324 the
    // smallest above zero. The texts cover escaped control characters and an empty key.
    const char* documents[] = {
        R"({"tool_input":{"command":"ls -la /tmp","timeout":120000},"suggestions":[{"type":"addRules","rules":[{"toolName":"Bash"}]}]})",
        R"([0.1,1e300,-5e-324,9007199254740993,1.7976931348623157e308,-0,[],{},"",[[[null]]]])",
        R"({"text":"\u0000\u001f\u2028\ud83d\ude00 \"quoted\" back\\slash","":{"":""}})",
    };
    for (const char* doc : documents) {
        const JSONValue v = decoded(doc);
        for (const JSONEncoding& e : {JSONEncoding::standard(), JSONEncoding::slashesUnescaped(), JSONEncoding::prettyFile()}) {
            const std::optional<QByteArray> bytes = v.encode(e);
            ASSERT_TRUE(bytes.has_value());
            const std::optional<JSONValue> again = JSONValue::decode(*bytes);
            ASSERT_TRUE(again.has_value()) << bytes->toStdString();
            EXPECT_EQ(*again, v) << bytes->toStdString();
            // Comparing bytes is stricter than comparing values: a `-0` that came back as `0`
            // would pass the check above but fail here.
            EXPECT_EQ(again->encode(e), bytes);
        }
    }
}

TEST(JSONValue, CopiesAreIndependent)
{
    // The change goes through pointers into `b`, two levels down. Had the copy shared its inner
    // list with `a`, both would show three elements.
    JSONValue a = decoded(R"({"list":[1,2]})");
    JSONValue b = a;
    (*b.object())["list"].array()->push_back(3);
    EXPECT_EQ(a.member("list")->array()->size(), 2u);
    EXPECT_EQ(b.member("list")->array()->size(), 3u);
    EXPECT_NE(a, b);
}
