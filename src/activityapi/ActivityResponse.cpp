/*
 * Writes and reads the JSON answer to a socket request, leaving out the error key when there is no
 * error.
 */
#include "activityapi/ActivityResponse.h"

#include "claude/link/json/JSONValue.h"

namespace tavik {

QByteArray ActivityResponse::encode() const
{
    JSONValue::Object o;
    o.emplace(QStringLiteral("ok"), ok);
    if (error)
        o.emplace(QStringLiteral("error"), *error);
    return JSONValue(std::move(o)).encode(JSONEncoding::standard()).value_or(QByteArray());
}

std::optional<ActivityResponse> ActivityResponse::decode(QByteArrayView line)
{
    const std::optional<JSONValue> document = JSONValue::decode(line);
    if (!document)
        return std::nullopt;
    const JSONValue* ok = document->member(QStringLiteral("ok"));
    // Rejects a missing or non-boolean "ok"; false passes, since the test is on the optional.
    if (!ok || !ok->toBool())
        return std::nullopt;
    ActivityResponse response{*ok->toBool(), std::nullopt};
    // A null error counts as absent, while a number or other non-string makes the whole answer
    // unreadable.
    if (const JSONValue* error = document->member(QStringLiteral("error")); error && !error->isNull()) {
        if (!error->string())
            return std::nullopt;
        response.error = *error->string();
    }
    return response;
}

} // namespace tavik
