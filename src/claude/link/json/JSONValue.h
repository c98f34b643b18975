#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tavik {

// Where a document failed to decode, for the log; callers show their own sentence.
struct JSONDecodeError {
    qsizetype offset = 0;
    QString reason;
};

struct JSONDecodeOptions {
    // A number beyond the range of a double normally fails the document. Record decoders that
    // only look at some keys keep it as an infinity and refuse it where they read it.
    bool keepOutOfRangeNumbers = false;
};

// How a value is written. Object members always come out sorted by key, so every encoding of
// a value gives the same bytes.
struct JSONEncoding {
    bool escapeSlashes = true; // "/" as "\/"
    bool pretty = false;       // two-space indent, one member or element per line
    bool trailingNewline = false;

    // No whitespace, "/" escaped, non-ASCII as plain UTF-8.
    static JSONEncoding standard() { return {}; }
    // No whitespace, "/" left alone.
    static JSONEncoding slashesUnescaped() { return {false, false, false}; }
    // Files people read: pretty-printed, "/" left alone, one line feed at the end.
    static JSONEncoding prettyFile() { return {false, true, true}; }
};

// One arbitrary JSON value: a plain value type (copies are independent). Every number is a
// double; objects keep no member order.
class JSONValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    using Array = std::vector<JSONValue>;
    using Object = std::map<QString, JSONValue>;

    JSONValue() = default;
    JSONValue(std::nullptr_t) {}
    JSONValue(bool b) : data_(b) {}
    template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>, int> = 0>
    JSONValue(I i) : data_(double(i))
    {
    }
    JSONValue(double d) : data_(d) {}
    JSONValue(const char* utf8) : data_(QString::fromUtf8(utf8)) {}
    JSONValue(const char16_t* utf16) : data_(QString::fromUtf16(utf16)) {}
    // Any other pointer would silently become a boolean.
    template <class T> JSONValue(const T*) = delete;
    JSONValue(char c) : data_(QString(QChar::fromLatin1(c))) {}
    JSONValue(QChar c) : data_(QString(c)) {}
    JSONValue(const QString& s) : data_(s) {}
    JSONValue(QString&& s) : data_(std::move(s)) {}
    JSONValue(Array a) : data_(std::move(a)) {}
    JSONValue(Object o) : data_(std::move(o)) {}

    static JSONValue array(std::initializer_list<JSONValue> elements) { return JSONValue(Array(elements)); }
    // Pairs are inserted in order: a key given twice keeps its last value.
    static JSONValue object(std::initializer_list<std::pair<QString, JSONValue>> members);

    Kind kind() const { return Kind(data_.index()); }
    bool isNull() const { return kind() == Kind::Null; }

    // The payload when the value is of that case, else nothing (no conversions between cases).
    std::optional<bool> toBool() const;
    std::optional<double> toNumber() const;
    const QString* string() const { return std::get_if<QString>(&data_); }
    const Array* array() const { return std::get_if<Array>(&data_); }
    const Object* object() const { return std::get_if<Object>(&data_); }
    Array* array() { return std::get_if<Array>(&data_); }
    Object* object() { return std::get_if<Object>(&data_); }
    // A member of an object; nothing for a missing key or a value that is not an object.
    const JSONValue* member(const QString& key) const;

    // Strict RFC 8259 over UTF-8: any value at the top (scalars too), nothing but whitespace
    // after it, nesting at most 512 deep.
    static std::optional<JSONValue> decode(QByteArrayView utf8, JSONDecodeError* error = nullptr,
        JSONDecodeOptions options = {});
    // Fails only for a number that is not finite.
    std::optional<QByteArray> encode(const JSONEncoding& encoding = JSONEncoding::standard()) const;

    friend bool operator==(const JSONValue& a, const JSONValue& b);
    size_t hash(size_t seed = 0) const;

    static constexpr int kMaxDepth = 512;

private:
    std::variant<std::monostate, bool, double, QString, Array, Object> data_;
};

inline size_t qHash(const JSONValue& value, size_t seed = 0) { return value.hash(seed); }

} // namespace tavik

template <> struct std::hash<tavik::JSONValue> {
    size_t operator()(const tavik::JSONValue& v) const { return v.hash(); }
};
