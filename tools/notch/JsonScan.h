#pragma once

// A strict JSON reader for the relay: enough to check a document, take out its insignificant
// whitespace, and find and drop members of a top-level object, without building values.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace notch {

struct JsonDocument {
    struct Member {
        std::string key; // decoded
        size_t begin = 0; // of "key":value in `text`
        size_t valueBegin = 0;
        size_t end = 0;
    };

    std::string text; // the document without insignificant whitespace
    bool isObject = false;
    std::vector<Member> members; // of a top-level object, in order

    // RFC 8259 over UTF-8, as the app reads it: no unpaired surrogates, at most 512 deep.
    static std::optional<JsonDocument> parse(std::string_view input);

    const Member* member(std::string_view key) const;
    std::string_view value(const Member& m) const { return std::string_view(text).substr(m.valueBegin, m.end - m.valueBegin); }
    // The object again without the members whose indexes are in `dropped`.
    std::string withoutMembers(const std::vector<bool>& dropped) const;
};

// The text of a JSON string token ("…" with escapes), decoded to UTF-8.
std::optional<std::string> decodeJsonString(std::string_view token);
// A JSON string for UTF-8 text, "/" left alone; nothing for bytes that are not UTF-8.
std::optional<std::string> quoteJson(std::string_view utf8);

} // namespace notch
