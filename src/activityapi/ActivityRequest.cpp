/*
 * Converts activity-socket requests between a line of JSON and a struct. Decoding first settles
 * the document and its action, then reads the optional keys through typed helpers, each returning
 * a Field that holds a value, an error or neither. A failure slot shared by those reads keeps the
 * first error and shuts out later results. Encoding writes the keys that are set, with enums as
 * their table strings.
 */
#include "activityapi/ActivityRequest.h"

#include "claude/link/json/JSONValue.h"

#include <cmath>

namespace tavik {

namespace {

// The typographic quotation marks around a key in every message.
QString quoted(QStringView key)
{
    return QStringLiteral("\u201C") + key.toString() + QStringLiteral("\u201D");
}

ActivityAPIError wrongType(QStringView key)
{
    return {quoted(key) + QStringLiteral(" has the wrong type.")};
}

ActivityAPIError missing(QStringView key)
{
    return {QStringLiteral("Missing ") + quoted(key) + u'.'};
}

ActivityAPIError unknownValue(QStringView key)
{
    return {QStringLiteral("Unknown ") + quoted(key) + QStringLiteral(" value. See Docs/ActivityAPI.md.")};
}

ActivityAPIError notJSON()
{
    return {QStringLiteral("Not valid JSON.")};
}

// Reading of one optional key: absent (missing or null), a value, or the error to report.
template <class T> struct Field {
    // At most one of the two is set; both are empty when the key was absent.
    std::optional<T> value;
    std::optional<ActivityAPIError> error;
};

Field<QString> readString(const JSONValue& object, const QString& key)
{
    const JSONValue* v = object.member(key);
    if (!v || v->isNull())
        return {};
    if (const QString* s = v->string())
        return {*s, std::nullopt};
    return {std::nullopt, wrongType(key)};
}

Field<double> readNumber(const JSONValue& object, const QString& key)
{
    const JSONValue* v = object.member(key);
    if (!v || v->isNull())
        return {};
    const std::optional<double> d = v->toNumber();
    if (!d)
        return {std::nullopt, wrongType(key)};
    // A number beyond a double's range is a value the decoder rejects at its key.
    if (!std::isfinite(*d))
        return {std::nullopt, unknownValue(key)};
    return {d, std::nullopt};
}

Field<bool> readBool(const JSONValue& object, const QString& key)
{
    const JSONValue* v = object.member(key);
    if (!v || v->isNull())
        return {};
    // Tests presence, not truth: false is returned as a value.
    if (const std::optional<bool> b = v->toBool())
        return {b, std::nullopt};
    return {std::nullopt, wrongType(key)};
}

} // namespace

std::variant<ActivityRequest, ActivityAPIError> ActivityRequest::decode(QByteArrayView line)
{
    // Keeps a number such as 1e400 in the document, so that readNumber can name the key it belongs
    // to instead of the whole line failing as bad JSON.
    const std::optional<JSONValue> document = JSONValue::decode(line, nullptr, {.keepOutOfRangeNumbers = true});
    if (!document)
        return notJSON();
    // Valid JSON that is not an object, such as [] or 3, has no key to blame, so a question mark
    // stands in the message.
    if (!document->object())
        return wrongType(u"?");

    ActivityRequest request;
    const JSONValue* action = document->member(QStringLiteral("action"));
    if (!action)
        return missing(u"action");
    // An explicit null is a wrong type here, not an absent key as it is for the optional ones.
    if (!action->string())
        return wrongType(u"action");
    const std::optional<Action> parsedAction = fromString<Action>(*action->string());
    if (!parsedAction)
        return unknownValue(u"action");
    request.action = *parsedAction;

    // Keys are read in table order; the first failure is the one reported.
    std::optional<ActivityAPIError> failure;
    // The field is read before this runs, so keys after a failure are still looked at but their
    // result is dropped. With both "progress" and "ttl" given as text, the client hears about
    // "progress" alone.
    const auto take = [&failure](auto field, auto& member) {
        if (failure)
            return;
        if (field.error)
            failure = field.error;
        else
            member = field.value;
    };
    take(readString(*document, QStringLiteral("id")), request.id);
    take(readString(*document, QStringLiteral("title")), request.title);
    take(readString(*document, QStringLiteral("subtitle")), request.subtitle);
    take(readString(*document, QStringLiteral("icon")), request.icon);
    take(readString(*document, QStringLiteral("tint")), request.tint);
    take(readNumber(*document, QStringLiteral("progress")), request.progress);
    take(readString(*document, QStringLiteral("value")), request.value);
    take(readBool(*document, QStringLiteral("timer")), request.timer);
    // Read as text first, then matched to the enum: "high" sets the priority, while "low" is in no
    // table entry and gives the unknown-value error.
    std::optional<QString> priority;
    take(readString(*document, QStringLiteral("priority")), priority);
    if (!failure && priority) {
        request.priority = fromString<Priority>(*priority);
        if (!request.priority)
            failure = unknownValue(u"priority");
    }
    take(readNumber(*document, QStringLiteral("ttl")), request.ttl);
    take(readBool(*document, QStringLiteral("hold")), request.hold);
    if (failure)
        return *failure;
    return request;
}

QByteArray ActivityRequest::encode() const
{
    JSONValue::Object o;
    o.emplace(QStringLiteral("action"), toString(action));
    // The test is on the optional, not on what it holds, so a set false or 0 is still written.
    const auto put = [&o](const char* key, const auto& field) {
        if (field)
            o.emplace(QString::fromLatin1(key), JSONValue(*field));
    };
    put("id", id);
    put("title", title);
    put("subtitle", subtitle);
    put("icon", icon);
    put("tint", tint);
    put("progress", progress);
    put("value", value);
    put("timer", timer);
    if (priority)
        o.emplace(QStringLiteral("priority"), toString(*priority));
    put("ttl", ttl);
    put("hold", hold);
    // Failure to encode shows up to the caller as an empty array.
    return JSONValue(std::move(o)).encode().value_or(QByteArray());
}

} // namespace tavik
