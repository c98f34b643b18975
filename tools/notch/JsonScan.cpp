/*
 * Checks a JSON text strictly in one pass while building a copy without the white space between
 * tokens. The members of a top-level object are recorded as byte offsets into that copy, so a
 * caller can look one up or leave some out without parsing again; the copy must therefore not
 * change afterwards. The parser's methods share one reading position and append to the same
 * document, which parse() throws away on failure. Single string tokens are decoded and quoted by
 * free functions that use the same hex and UTF-8 helpers.
 */
#include "JsonScan.h"

#include <cstdint>

namespace notch {

namespace {

// value() recurses through array() and object(), so the bound limits stack use: 512 nested
// brackets pass, the 513th fails.
constexpr int kMaxDepth = 512;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The length of the well-formed UTF-8 sequence at `s` (no overlongs, no surrogates), or 0.
size_t utf8Length(const unsigned char* s, const unsigned char* end)
{
    const unsigned char c = s[0];
    size_t n;
    uint32_t cp;
    if (c < 0x80)
        return 1;
    // The bytes 0xC0 and 0xC1 could only start overlong forms, and those from 0xF5 up would pass
    // 0x10FFFF, so neither is a valid start.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (size_t(end - s) < n)
        return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    // E0 80 80 would be an overlong zero and ED A0 80 the surrogate 0xD800; both have well-formed
    // bytes and are caught only here.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// Callers pass code points up to 0x10FFFF that are no surrogates; nothing is checked here. 0xE9
// becomes C3 A9.
void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

class Parser {
public:
    Parser(std::string_view input, JsonDocument& doc) : p_(input.data()), end_(input.data() + input.size()), doc_(doc) {}

    bool document()
    {
        skipSpace();
        if (p_ < end_ && *p_ == '{')
            doc_.isObject = true;
        if (!value(0))
            return false;
        skipSpace();
        // Only white space may follow the value, so "{} x" fails. Empty input has already failed
        // in value().
        return p_ == end_;
    }

private:
    void skipSpace()
    {
        while (p_ < end_ && isSpace(*p_))
            ++p_;
    }

    // `depth` is the number of brackets around the value, so an object at the top is parsed with
    // depth 1.
    bool value(int depth)
    {
        skipSpace();
        if (p_ >= end_)
            return false;
        switch (*p_) {
        case '{':
            return object(depth + 1);
        case '[':
            return array(depth + 1);
        case '"':
            return string(nullptr);
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            // Whatever starts no other kind of value lands here too, and number() refuses it.
            return number();
        }
    }

    // Compares only the word itself. The "x" of "truex" is left over and fails where the caller
    // expects a comma, a bracket or the end.
    bool literal(std::string_view word)
    {
        if (size_t(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return false;
        doc_.text.append(word);
        p_ += word.size();
        return true;
    }

    bool number()
    {
        const char* start = p_;
        if (p_ < end_ && *p_ == '-')
            ++p_;
        if (p_ >= end_)
            return false;
        // A leading zero stands alone: in "01" the 1 is left over and fails in the caller.
        if (*p_ == '0') {
            ++p_;
        } else if (isDigit(*p_)) {
            while (p_ < end_ && isDigit(*p_))
                ++p_;
        } else {
            return false;
        }
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            if (p_ >= end_ || !isDigit(*p_))
                return false;
            while (p_ < end_ && isDigit(*p_))
                ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (p_ >= end_ || !isDigit(*p_))
                return false;
            while (p_ < end_ && isDigit(*p_))
                ++p_;
        }
        // Copied as written and not converted, so long numbers lose no digits.
        doc_.text.append(start, size_t(p_ - start));
        return true;
    }

    // Copies the token; `decoded`, when given, gets its text.
    bool string(std::string* decoded)
    {
        // The caller has seen the opening quote. `start` stays on it, so the copy and the token to
        // decode include both quotes.
        const char* start = p_++;
        while (p_ < end_) {
            const unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                doc_.text.append(start, size_t(p_ - start));
                if (decoded) {
                    std::optional<std::string> text = decodeJsonString(std::string_view(start, size_t(p_ - start)));
                    if (!text)
                        return false;
                    *decoded = std::move(*text);
                }
                return true;
            }
            // Raw control characters are invalid in JSON strings. Refusing them also keeps line
            // breaks out of the copy, which the one-line hook message needs.
            if (c < 0x20)
                return false;
            if (c == '\\') {
                // escape() moves past the whole sequence, so an escaped quote is not taken for the
                // end of the string.
                if (!escape())
                    return false;
                continue;
            }
            const size_t n = utf8Length(reinterpret_cast<const unsigned char*>(p_), reinterpret_cast<const unsigned char*>(end_));
            if (n == 0)
                return false;
            p_ += n;
        }
        return false;
    }

    // The position moves on only when all four digits are valid.
    bool hex4(uint32_t& unit)
    {
        if (end_ - p_ < 4)
            return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int v = hexValue(p_[i]);
            if (v < 0)
                return false;
            unit = unit * 16 + uint32_t(v);
        }
        p_ += 4;
        return true;
    }

    // Escapes are only checked here and stay in the copy as written; decodeJsonString() turns them
    // into characters.
    bool escape()
    {
        ++p_; // the backslash
        if (p_ >= end_)
            return false;
        const char c = *p_++;
        switch (c) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            return true;
        case 'u': {
            uint32_t unit;
            if (!hex4(unit))
                return false;
            // A low surrogate is valid only as the second half of a pair, which the next branch
            // reads itself.
            if (unit >= 0xDC00 && unit <= 0xDFFF)
                return false;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                uint32_t low;
                if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
                    return false;
                p_ += 2;
                if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                    return false;
            }
            return true;
        }
        default:
            return false;
        }
    }

    bool array(int depth)
    {
        if (depth > kMaxDepth)
            return false;
        doc_.text += '[';
        ++p_;
        skipSpace();
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            doc_.text += ']';
            return true;
        }
        for (;;) {
            // After a comma another value must come: in "[1,]" the bracket reaches number() and
            // fails.
            if (!value(depth))
                return false;
            switch (afterElement(']')) {
            case Next::More: continue;
            case Next::Done: return true;
            case Next::Bad: return false;
            }
        }
    }

    enum class Next { More, Done, Bad };

    // After an element of an array or object: a comma (more follow) or the closing bracket.
    Next afterElement(char close)
    {
        skipSpace();
        if (p_ >= end_)
            return Next::Bad;
        if (*p_ != ',' && *p_ != close)
            return Next::Bad;
        doc_.text += *p_;
        // The test uses the character before the step past it, so the next read starts behind the
        // comma or bracket.
        return *p_++ == ',' ? Next::More : Next::Done;
    }

    bool object(int depth)
    {
        if (depth > kMaxDepth)
            return false;
        // Only the outermost object records its members. Keys further in are checked but not
        // decoded.
        const bool topLevel = depth == 1;
        doc_.text += '{';
        ++p_;
        skipSpace();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            doc_.text += '}';
            return true;
        }
        for (;;) {
            skipSpace();
            if (p_ >= end_ || *p_ != '"')
                return false;
            JsonDocument::Member member;
            // Offsets count in the compact copy: {"a": 1, "b": 2} becomes {"a":1,"b":2}, where
            // member b has begin 7, valueBegin 11 and end 12. The comma lies outside the range.
            member.begin = doc_.text.size();
            if (!string(topLevel ? &member.key : nullptr))
                return false;
            skipSpace();
            if (p_ >= end_ || *p_ != ':')
                return false;
            ++p_;
            doc_.text += ':';
            skipSpace();
            member.valueBegin = doc_.text.size();
            if (!value(depth))
                return false;
            member.end = doc_.text.size();
            if (topLevel)
                doc_.members.push_back(std::move(member));
            switch (afterElement('}')) {
            case Next::More: continue;
            case Next::Done: return true;
            case Next::Bad: return false;
            }
        }
    }

    const char* p_;
    const char* end_;
    JsonDocument& doc_;
};

} // namespace

std::optional<JsonDocument> JsonDocument::parse(std::string_view input)
{
    JsonDocument doc;
    // The copy holds nothing but tokens of the input, so it cannot outgrow this reserve.
    doc.text.reserve(input.size());
    Parser parser(input, doc);
    if (!parser.document())
        return std::nullopt;
    return doc;
}

// Null when no member has the key. The pointer leads into `members` and holds only as long as that
// list stays in place.
const JsonDocument::Member* JsonDocument::member(std::string_view key) const
{
    // A key given twice counts with its last value, as the app reads it.
    const Member* found = nullptr;
    for (const Member& m : members)
        if (m.key == key)
            found = &m;
    return found;
}

// Commas are written anew between the members kept, so any of them can go: without a,
// {"a":1,"b":2} becomes {"b":2}, and without both it becomes {}. Members beyond the end of
// `dropped` are kept.
std::string JsonDocument::withoutMembers(const std::vector<bool>& dropped) const
{
    std::string out = "{";
    for (size_t i = 0; i < members.size(); ++i) {
        if (i < dropped.size() && dropped[i])
            continue;
        if (out.size() > 1)
            out += ',';
        out.append(text, members[i].begin, members[i].end - members[i].begin);
    }
    out += '}';
    return out;
}

// Takes the token with its quotes and gives nothing for other values, such as a number. Raw bytes
// are copied unchecked, since tokens from the parser have passed its UTF-8 check.
std::optional<std::string> decodeJsonString(std::string_view token)
{
    if (token.size() < 2 || token.front() != '"' || token.back() != '"')
        return std::nullopt;
    std::string out;
    for (size_t i = 1; i + 1 < token.size();) {
        const char c = token[i];
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        // The character after the backslash must lie before the closing quote; otherwise that
        // quote would be read as the escaped one.
        if (i + 2 >= token.size())
            return std::nullopt;
        const char e = token[i + 1];
        i += 2;
        switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            auto unit = [&](uint32_t& v) {
                // All four digits must end before the closing quote.
                if (i + 4 > token.size() - 1)
                    return false;
                v = 0;
                for (int k = 0; k < 4; ++k) {
                    const int h = hexValue(token[i + size_t(k)]);
                    if (h < 0)
                        return false;
                    v = v * 16 + uint32_t(h);
                }
                i += 4;
                return true;
            };
            uint32_t cp;
            if (!unit(cp))
                return std::nullopt;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                uint32_t low;
                if (i + 2 > token.size() - 1 || token[i] != '\\' || token[i + 1] != 'u')
                    return std::nullopt;
                i += 2;
                if (!unit(low) || low < 0xDC00 || low > 0xDFFF)
                    return std::nullopt;
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                return std::nullopt;
            }
            appendUtf8(out, cp);
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

// Gives nothing when the text is not valid UTF-8; an empty text gives two quotes.
std::optional<std::string> quoteJson(std::string_view utf8)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = s + utf8.size();
    while (s < end) {
        const unsigned char c = *s;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
            ++s;
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
            ++s;
        } else {
            const size_t n = utf8Length(s, end);
            if (n == 0)
                return std::nullopt;
            out.append(reinterpret_cast<const char*>(s), n);
            s += n;
        }
    }
    out += '"';
    return out;
}

} // namespace notch
