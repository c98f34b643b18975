// libFuzzer target over what a client controls on the activity socket: the bytes it sends
// (cut into lines) and each line (decoded as a request, and as any JSON value).
#include "activityapi/ActivityRequest.h"
#include "activityapi/LineFramer.h"
#include "claude/link/json/JSONValue.h"

#include <QList>
#include <QSet>

#include <cstdint>
#include <cstdlib>

using namespace tavik;

namespace {

// A trap also works in builds where assert() is compiled out, and libFuzzer reports it as a crash
// and keeps the input that caused it.
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The closed list of messages a failed decode may return, built once because the fuzzer runs this
// constantly. A new message or key in the decoder has to be added here too, or the first input
// that reaches it traps.
const QSet<QString>& knownMessages()
{
    static const QSet<QString> messages = [] {
        QSet<QString> m{QStringLiteral("Not valid JSON."), QString::fromUtf16(u"Missing \u201Caction\u201D.")};
        for (const char16_t* key : {u"?", u"action", u"id", u"title", u"subtitle", u"icon", u"tint", u"progress", u"value",
                 u"timer", u"priority", u"ttl", u"hold"})
            m.insert(QString::fromUtf16(u"\u201C") + QString::fromUtf16(key) + QString::fromUtf16(u"\u201D has the wrong type."));
        for (const char16_t* key : {u"action", u"priority", u"progress", u"ttl"})
            m.insert(QString::fromUtf16(u"Unknown \u201C") + QString::fromUtf16(key) +
                QString::fromUtf16(u"\u201D value. See Docs/ActivityAPI.md."));
        return m;
    }();
    return messages;
}

void fuzzRequest(QByteArrayView line)
{
    const auto decoded = ActivityRequest::decode(line);
    if (const auto* request = std::get_if<ActivityRequest>(&decoded)) {
        // What decodes is what a client would have built: encoding gives it back.
        const auto again = ActivityRequest::decode(request->encode());
        // The type is tested first because std::get throws when the variant holds the error
        // instead.
        check(std::holds_alternative<ActivityRequest>(again) && std::get<ActivityRequest>(again) == *request);
    } else {
        check(knownMessages().contains(std::get<ActivityAPIError>(decoded).message));
    }
}

void fuzzValue(QByteArrayView text)
{
    const std::optional<JSONValue> value = JSONValue::decode(text);
    if (!value)
        return;
    // Values are compared, not bytes, since the encodings may write one value differently. Equal
    // values must also have equal hashes.
    for (const JSONEncoding& encoding : {JSONEncoding::standard(), JSONEncoding::slashesUnescaped(), JSONEncoding::prettyFile()}) {
        const std::optional<QByteArray> bytes = value->encode(encoding);
        check(bytes.has_value());
        const std::optional<JSONValue> again = JSONValue::decode(*bytes);
        check(again.has_value() && *again == *value && again->hash() == value->hash());
    }
}

// A separate statement of the rule that LineFramer::isBlank() is checked against. An empty line
// counts as blank, as the loop finds nothing to object to.
bool referenceBlank(QByteArrayView line)
{
    for (const char c : line)
        if (!(c == ' ' || c == '\t' || c == '\n' || c == '\r'))
            return false;
    return true;
}

void fuzzFramer(QByteArrayView input)
{
    // Chunk sizes follow from the input, so the fuzzer also explores how bytes arrive.
    LineFramer framer;
    QList<QByteArray> lines;
    uint32_t state = input.isEmpty() ? 1 : uint8_t(input[0]) + 1;
    qsizetype at = 0;
    while (at < input.size()) {
        state = state * 1103515245u + 12345u;
        // Each chunk is 1 to 257 bytes, so the loop always moves on. The high bits are used
        // because the low bits of such a generator repeat quickly. A first byte of 0 gives state
        // 1, then 1103527590; shifted that is 16838, and 16838 % 257 + 1 is 134 bytes.
        const qsizetype chunk = std::min<qsizetype>(input.size() - at, 1 + (state >> 16) % 257);
        framer.append(input.sliced(at, chunk));
        at += chunk;
        while (std::optional<QByteArray> line = framer.takeLine()) {
            check(!line->contains('\n'));
            check(LineFramer::isBlank(*line) == referenceBlank(*line));
            lines.push_back(*line);
        }
        // Once takeLine() has nothing to give, only an unfinished line may remain.
        check(!framer.hasNewline());
    }
    const QByteArray rest = framer.takeAll();
    check(framer.isEmpty() && framer.size() == 0);

    QList<QByteArray> expected = input.toByteArray().split('\n');
    // split() returns at least one piece, even for empty input, so there is something to take. The
    // last piece is what follows the final newline: "a\nb" leaves "b", and "a\n" leaves an empty
    // rest.
    const QByteArray expectedRest = expected.takeLast();
    check(lines == expected);
    check(rest == expectedRest);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzzRequest(input);
    fuzzValue(input);
    fuzzFramer(input);
    return 0;
}
