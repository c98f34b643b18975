/*
 * Decodes JSON text into JSONValue trees and writes trees back as UTF-8, with equality and hashing
 * over them. decode runs a Parser whose recursive methods share one cursor; a failure at any depth
 * unwinds through false returns and ends as nullopt. encode mirrors this with a recursive write
 * that appends to one buffer. The two directions differ in their limits: the parser bounds nesting
 * and can keep numbers too large for a double as infinities, while write has no depth check and
 * refuses infinities.
 */
#include "claude/link/json/JSONValue.h"

#include <QHashFunctions>

#include <charconv>
#include <cmath>

namespace tavik {

// When a key is given twice the later value wins, as it does in parseObject.
JSONValue JSONValue::object(std::initializer_list<std::pair<QString, JSONValue>> members)
{
    Object o;
    for (const auto& [key, value] : members)
        o.insert_or_assign(key, value);
    return JSONValue(std::move(o));
}

std::optional<bool> JSONValue::toBool() const
{
    if (const bool* b = std::get_if<bool>(&data_))
        return *b;
    return std::nullopt;
}

std::optional<double> JSONValue::toNumber() const
{
    if (const double* d = std::get_if<double>(&data_))
        return *d;
    return std::nullopt;
}

// Null means either that this is not an object or that the key is absent; a member holding JSON
// null gives a non-null pointer. The pointer leads into this value's own map, so it must not
// outlive the value or the member.
const JSONValue* JSONValue::member(const QString& key) const
{
    const Object* o = object();
    if (!o)
        return nullptr;
    const auto it = o->find(key);
    return it == o->end() ? nullptr : &it->second;
}

bool operator==(const JSONValue& a, const JSONValue& b)
{
    // Numbers compare as IEEE doubles (0 == -0); the map makes objects order-free.
    return a.data_ == b.data_;
}

namespace {

// The result depends on the order of the calls, which is what makes [1,2] and [2,1] hash
// differently in general.
size_t mix(size_t seed, size_t h)
{
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

} // namespace

// Values that are equal under operator== must hash equal here, so a change to one has to be
// matched in the other.
size_t JSONValue::hash(size_t seed) const
{
    // The kind goes in first, so that values of different kinds, such as false and 0, start from
    // different seeds.
    seed = mix(seed, size_t(data_.index()));
    switch (kind()) {
    case Kind::Null:
        return seed;
    case Kind::Bool:
        return mix(seed, std::get<bool>(data_) ? 1 : 0);
    case Kind::Number: {
        double d = std::get<double>(data_);
        if (d == 0)
            d = 0; // -0 hashes like 0, as they are equal
        return mix(seed, ::qHash(d));
    }
    case Kind::String:
        return mix(seed, ::qHash(std::get<QString>(data_)));
    case Kind::Array: {
        const Array& a = std::get<Array>(data_);
        seed = mix(seed, a.size());
        for (const JSONValue& v : a)
            seed = v.hash(seed);
        return seed;
    }
    case Kind::Object: {
        // XOR gives the same result in whatever order the members are visited. Each value is
        // hashed from a seed made of its key, which ties the two together: {"a":1,"b":2} and
        // {"a":2,"b":1} combine different terms.
        size_t combined = 0;
        for (const auto& [key, value] : std::get<Object>(data_))
            combined ^= value.hash(mix(0, ::qHash(key)));
        return mix(seed, combined);
    }
    }
    return seed;
}

// Decoding.

namespace {

// A recursive descent parser over raw bytes, used for one document. pos_ is the next unread byte.
// parseString, parseObject and parseArray expect it on the opening character, which they skip
// unchecked, and leave it just past the closing one. Once a method returns false the cursor is not
// meant to be used further.
class Parser {
public:
    Parser(QByteArrayView input, JSONDecodeOptions options) : p_(input.data()), n_(input.size()), options_(options) {}

    bool parseDocument(JSONValue& out)
    {
        skipWhitespace();
        if (!parseValue(out, 0))
            return false;
        skipWhitespace();
        // Only whitespace may follow the value, so "1 2" fails here with the offset of the 2.
        if (pos_ != n_)
            return fail("Unexpected text after the value");
        return true;
    }

    JSONDecodeError error() const { return {errorOffset_, reason_}; }

private:
    // Records the reason and the current pos_, but only for the first failure, so callers must
    // place pos_ on the offending byte beforehand. Returning false lets them write "return
    // fail(...)".
    bool fail(const char* why)
    {
        if (reason_.isEmpty()) {
            reason_ = QString::fromLatin1(why);
            errorOffset_ = pos_;
        }
        return false;
    }

    bool atEnd() const { return pos_ >= n_; }
    // Unsigned, because with a signed char the bytes from 0x80 up would be negative and pass for
    // control characters in the c < 0x20 tests. The caller must have checked atEnd.
    unsigned char peek() const { return static_cast<unsigned char>(p_[pos_]); }

    void skipWhitespace()
    {
        while (!atEnd()) {
            const char c = p_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++pos_;
        }
    }

    // depth counts the containers already open. In [[1]] the outer array is parsed at depth 1, the
    // inner one at 2, and the number is read with depth 2 as well.
    bool parseValue(JSONValue& out, int depth)
    {
        if (atEnd())
            return fail("Unexpected end of input");
        switch (p_[pos_]) {
        case '{':
            return parseObject(out, depth + 1);
        case '[':
            return parseArray(out, depth + 1);
        case '"': {
            QString s;
            if (!parseString(s))
                return false;
            out = JSONValue(std::move(s));
            return true;
        }
        case 't':
            return parseLiteral("true", JSONValue(true), out);
        case 'f':
            return parseLiteral("false", JSONValue(false), out);
        case 'n':
            return parseLiteral("null", JSONValue(), out);
        default:
            if (p_[pos_] == '-' || (p_[pos_] >= '0' && p_[pos_] <= '9'))
                return parseNumber(out);
            return fail("Unexpected character");
        }
    }

    bool parseLiteral(QByteArrayView word, JSONValue value, JSONValue& out)
    {
        // The length is clipped to what is left, so "tru" at the end of the input compares unequal
        // instead of reading past it. Text after the word is left to the caller: in "truex" the x
        // is rejected there.
        if (QByteArrayView(p_ + pos_, std::min<qsizetype>(word.size(), n_ - pos_)) != word)
            return fail("Invalid literal");
        pos_ += word.size();
        out = std::move(value);
        return true;
    }

    bool parseObject(JSONValue& out, int depth)
    {
        // Each level of nesting uses stack frames, so the limit is tested before anything else is
        // read.
        if (depth > JSONValue::kMaxDepth)
            return fail("Too many nested arrays or objects");
        ++pos_;
        JSONValue::Object members;
        skipWhitespace();
        if (!atEnd() && p_[pos_] == '}') {
            ++pos_;
            out = JSONValue(std::move(members));
            return true;
        }
        for (;;) {
            skipWhitespace();
            // This also runs after a comma, so a trailing comma as in {"a":1,} fails here: the
            // next character is '}' and not a quote.
            if (atEnd() || p_[pos_] != '"')
                return fail("Expected a key");
            QString key;
            if (!parseString(key))
                return false;
            skipWhitespace();
            if (atEnd() || p_[pos_] != ':')
                return fail("Expected ':'");
            ++pos_;
            skipWhitespace();
            JSONValue value;
            if (!parseValue(value, depth))
                return false;
            // A repeated key replaces the earlier value: {"a":1,"a":2} yields a single member
            // holding 2.
            members.insert_or_assign(std::move(key), std::move(value));
            skipWhitespace();
            if (atEnd())
                return fail("Unterminated object");
            if (p_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (p_[pos_] == '}') {
                ++pos_;
                out = JSONValue(std::move(members));
                return true;
            }
            return fail("Expected ',' or '}'");
        }
    }

    bool parseArray(JSONValue& out, int depth)
    {
        if (depth > JSONValue::kMaxDepth)
            return fail("Too many nested arrays or objects");
        ++pos_;
        JSONValue::Array elements;
        skipWhitespace();
        if (!atEnd() && p_[pos_] == ']') {
            ++pos_;
            out = JSONValue(std::move(elements));
            return true;
        }
        for (;;) {
            skipWhitespace();
            JSONValue value;
            // After a comma another value is required, so [1,] fails inside parseValue, which does
            // not accept ']'.
            if (!parseValue(value, depth))
                return false;
            elements.push_back(std::move(value));
            skipWhitespace();
            if (atEnd())
                return fail("Unterminated array");
            if (p_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (p_[pos_] == ']') {
                ++pos_;
                out = JSONValue(std::move(elements));
                return true;
            }
            return fail("Expected ',' or ']'");
        }
    }

    // Length of the well-formed UTF-8 sequence at pos_ (no overlongs, no surrogates, at most
    // U+10FFFF), or 0.
    qsizetype utf8SequenceLength() const
    {
        // Past the end this yields 0, which is no continuation byte, so a sequence cut off by the
        // end of the input is reported as malformed.
        const auto at = [&](qsizetype i) { return pos_ + i < n_ ? static_cast<unsigned char>(p_[pos_ + i]) : 0u; };
        const auto cont = [&](qsizetype i, unsigned lo = 0x80, unsigned hi = 0xBF) {
            const unsigned c = at(i);
            return c >= lo && c <= hi;
        };
        const unsigned c = at(0);
        if (c < 0x80)
            return 1;
        if (c >= 0xC2 && c <= 0xDF)
            return cont(1) ? 2 : 0;
        // The second byte has a narrower range after four of the lead bytes. After E0 it starts at
        // A0, as anything lower would fit in two bytes.
        if (c == 0xE0)
            return cont(1, 0xA0) && cont(2) ? 3 : 0;
        if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
            return cont(1) && cont(2) ? 3 : 0;
        // ED A0 80 would be U+D800, the first surrogate, so the second byte stops at 9F.
        if (c == 0xED)
            return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
        if (c == 0xF0)
            return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
        if (c >= 0xF1 && c <= 0xF3)
            return cont(1) && cont(2) && cont(3) ? 4 : 0;
        // F4 90 80 80 would be U+110000, one past the last code point, so the second byte stops at
        // 8F.
        if (c == 0xF4)
            return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
        return 0;
    }

    // Builds the unit four bits at a time: "00e9" goes through 0, 0, 0xe and 0xe9. pos_ moves only
    // after four valid digits, so an error points at the first of them.
    bool readHex4(char16_t& unit)
    {
        if (n_ - pos_ < 4)
            return fail("Invalid \\u escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = p_[pos_ + i];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= unsigned(c - 'A' + 10);
            else
                return fail("Invalid \\u escape");
        }
        pos_ += 4;
        unit = char16_t(v);
        return true;
    }

    // Appends to out, so the caller passes an empty string. Plain text is scanned as a run and
    // converted in one piece; the scan stops at a quote, a backslash, a control character or the
    // end of the input, and the code after it deals with whichever it was.
    bool parseString(QString& out)
    {
        ++pos_; // opening quote
        for (;;) {
            const qsizetype runStart = pos_;
            while (!atEnd()) {
                const unsigned char c = peek();
                if (c == '"' || c == '\\' || c < 0x20)
                    break;
                // Checked before the conversion, because QString::fromUtf8 would replace malformed
                // bytes silently instead of failing.
                const qsizetype len = utf8SequenceLength();
                if (len == 0)
                    return fail("Invalid UTF-8");
                pos_ += len;
            }
            if (pos_ > runStart)
                out += QString::fromUtf8(p_ + runStart, pos_ - runStart);
            if (atEnd())
                return fail("Unterminated string");
            const unsigned char c = peek();
            if (c == '"') {
                ++pos_;
                return true;
            }
            if (c < 0x20)
                return fail("Unescaped control character");
            ++pos_; // backslash
            if (atEnd())
                return fail("Unterminated string");
            const char e = p_[pos_++];
            switch (e) {
            case '"': out += u'"'; break;
            case '\\': out += u'\\'; break;
            case '/': out += u'/'; break;
            case 'b': out += u'\b'; break;
            case 'f': out += u'\f'; break;
            case 'n': out += u'\n'; break;
            case 'r': out += u'\r'; break;
            case 't': out += u'\t'; break;
            case 'u': {
                char16_t unit = 0;
                if (!readHex4(unit))
                    return false;
                if (QChar::isLowSurrogate(unit))
                    return fail("Unpaired surrogate");
                if (QChar::isHighSurrogate(unit)) {
                    char16_t low = 0;
                    // At least two more bytes must remain before both are looked at; readHex4 then
                    // checks for the four digits itself.
                    if (n_ - pos_ < 2 || p_[pos_] != '\\' || p_[pos_ + 1] != 'u')
                        return fail("Unpaired surrogate");
                    pos_ += 2;
                    if (!readHex4(low))
                        return false;
                    if (!QChar::isLowSurrogate(low))
                        return fail("Unpaired surrogate");
                    out += QChar(unit);
                    out += QChar(low);
                } else {
                    out += QChar(unit);
                }
                break;
            }
            default:
                // The escape letter was already consumed, so step back to make the error offset
                // point at it.
                --pos_;
                return fail("Invalid escape");
            }
        }
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool parseNumber(JSONValue& out)
    {
        const qsizetype start = pos_;
        if (p_[pos_] == '-')
            ++pos_;
        if (atEnd() || !isDigit(p_[pos_]))
            return fail("Invalid number");
        const qsizetype intStart = pos_;
        // A leading zero ends the integer part. For "012" the number is 0, and the caller then
        // rejects the "12" that follows it.
        if (p_[pos_] == '0')
            ++pos_;
        else
            while (!atEnd() && isDigit(p_[pos_]))
                ++pos_;
        const qsizetype intEnd = pos_;
        qsizetype fracStart = pos_, fracEnd = pos_;
        if (!atEnd() && p_[pos_] == '.') {
            ++pos_;
            fracStart = pos_;
            while (!atEnd() && isDigit(p_[pos_]))
                ++pos_;
            fracEnd = pos_;
            // A point needs at least one digit after it, so "1." is refused although from_chars
            // would accept the text.
            if (fracEnd == fracStart)
                return fail("Invalid number");
        }
        long exponent = 0;
        if (!atEnd() && (p_[pos_] == 'e' || p_[pos_] == 'E')) {
            ++pos_;
            bool negative = false;
            if (!atEnd() && (p_[pos_] == '+' || p_[pos_] == '-'))
                negative = p_[pos_++] == '-';
            if (atEnd() || !isDigit(p_[pos_]))
                return fail("Invalid number");
            while (!atEnd() && isDigit(p_[pos_])) {
                // Stops growing once it has reached a million, so a long run of digits cannot
                // overflow it; the remaining digits are still consumed. The exponent serves only
                // the range test below, since from_chars reads its own from the text.
                if (exponent < 1000000)
                    exponent = exponent * 10 + (p_[pos_] - '0');
                ++pos_;
            }
            if (negative)
                exponent = -exponent;
        }
        double value = 0;
        // from_chars ignores the locale, so the decimal point is '.' everywhere. When the result
        // is out of range it leaves value untouched, which is why each branch below sets it or
        // fails.
        const auto result = std::from_chars(p_ + start, p_ + pos_, value);
        if (result.ec == std::errc::result_out_of_range) {
            // Tell a number too small for a double (it becomes 0) from one too large.
            long magnitude = 0;
            // magnitude becomes the power of ten of the first non-zero digit, looked for in the
            // integer part and then in the fraction.
            bool found = false;
            for (qsizetype i = intStart; i < intEnd && !found; ++i)
                if (p_[i] != '0') {
                    // In "123" the 1 stands for hundreds: 3 - 0 - 1 = 2.
                    magnitude = long(intEnd - i - 1);
                    found = true;
                }
            for (qsizetype i = fracStart; i < fracEnd && !found; ++i)
                if (p_[i] != '0') {
                    // In "0.005" the 5 is at index 2 of the fraction, which gives -3.
                    magnitude = -long(i - fracStart + 1);
                    found = true;
                }
            const bool negative = p_[start] == '-';
            // Only the sign of the sum matters, as a number that is out of range lies far from 1.
            // "1e-400" gives 0 - 400 and becomes 0, while "123e400" gives 2 + 400 and is too
            // large.
            if (!found || magnitude + exponent < 0) {
                value = negative ? -0.0 : 0.0;
            } else if (options_.keepOutOfRangeNumbers) {
                // The infinity keeps the sign. A tree holding one can no longer be encoded,
                // because write refuses numbers that are not finite.
                value = negative ? -HUGE_VAL : HUGE_VAL;
            } else {
                // Back to the first character, so that the error offset names the whole number and
                // not its end.
                pos_ = start;
                return fail("Number out of range");
            }
        } else if (result.ec != std::errc() || result.ptr != p_ + pos_) {
            pos_ = start;
            return fail("Invalid number");
        }
        out = JSONValue(value);
        return true;
    }

    // Not owned and not necessarily zero-terminated: the input must outlive the parser, and each
    // read needs a bounds check first.
    const char* p_;
    qsizetype n_;
    qsizetype pos_ = 0;
    JSONDecodeOptions options_;
    QString reason_;
    qsizetype errorOffset_ = 0;
};

} // namespace

// The error, if one is wanted, is written only on failure and left alone on success. The input is
// just viewed, so it must stay valid during the call.
std::optional<JSONValue> JSONValue::decode(QByteArrayView utf8, JSONDecodeError* error, JSONDecodeOptions options)
{
    Parser parser(utf8, options);
    JSONValue value;
    if (!parser.parseDocument(value)) {
        if (error)
            *error = parser.error();
        return std::nullopt;
    }
    return value;
}

// Encoding.

namespace {

void writeString(const QString& s, QByteArray& out, bool escapeSlashes)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    // Working on UTF-8 bytes is enough, since every character that needs an escape is ASCII. Bytes
    // from 0x80 up belong to longer sequences and are copied as they are.
    const QByteArray utf8 = s.toUtf8();
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += escapeSlashes ? "\\/" : "/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

void newline(QByteArray& out, int level)
{
    out += '\n';
    out += QByteArray(level * 2, ' ');
}

// level is the nesting depth and only sets the indentation. On false, out already holds a partial
// text, which the caller has to discard.
bool write(const JSONValue& v, QByteArray& out, const JSONEncoding& enc, int level)
{
    switch (v.kind()) {
    case JSONValue::Kind::Null:
        out += "null";
        return true;
    case JSONValue::Kind::Bool:
        out += *v.toBool() ? "true" : "false";
        return true;
    case JSONValue::Kind::Number: {
        const double d = *v.toNumber();
        // JSON has no way to write infinity or NaN.
        if (!std::isfinite(d))
            return false;
        // The shortest form that reads back as the same double; whole numbers get no fraction.
        char buf[32];
        // The shortest form may use an exponent, so 100000 is written as 1e+05, which the parser
        // reads back. The buffer has room for the longest double, 24 characters.
        const auto r = std::to_chars(buf, buf + sizeof buf, d);
        out.append(buf, r.ptr - buf);
        return true;
    }
    case JSONValue::Kind::String:
        writeString(*v.string(), out, enc.escapeSlashes);
        return true;
    case JSONValue::Kind::Array: {
        const JSONValue::Array& a = *v.array();
        out += '[';
        bool first = true;
        for (const JSONValue& e : a) {
            if (!first)
                out += ',';
            first = false;
            if (enc.pretty)
                newline(out, level + 1);
            if (!write(e, out, enc, level + 1))
                return false;
        }
        // Skipped for an empty array, which stays [] on one line even when pretty.
        if (enc.pretty && !a.empty())
            newline(out, level);
        out += ']';
        return true;
    }
    case JSONValue::Kind::Object: {
        const JSONValue::Object& o = *v.object();
        out += '{';
        bool first = true;
        // Members follow the order of the map, not that of the text they were decoded from.
        for (const auto& [key, value] : o) {
            if (!first)
                out += ',';
            first = false;
            if (enc.pretty)
                newline(out, level + 1);
            writeString(key, out, enc.escapeSlashes);
            out += enc.pretty ? " : " : ":";
            if (!write(value, out, enc, level + 1))
                return false;
        }
        if (enc.pretty && !o.empty())
            newline(out, level);
        out += '}';
        return true;
    }
    }
    return false;
}

} // namespace

std::optional<QByteArray> JSONValue::encode(const JSONEncoding& encoding) const
{
    QByteArray out;
    // One number that is not finite, at any depth, makes the whole encoding fail, and the partial
    // text is dropped.
    if (!write(*this, out, encoding, 0))
        return std::nullopt;
    if (encoding.trailingNewline)
        out += '\n';
    return out;
}

} // namespace tavik
