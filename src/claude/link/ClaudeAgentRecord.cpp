/*
 * Turns the JSON listing of agents into records. decodeList() parses the bytes and hands each
 * element to fromJSON(), which checks the members one after another through the small readers at
 * the top. The first failure ends the whole decode, and its reason travels back through the
 * optional `error` pointer.
 */
#include "claude/link/ClaudeAgentRecord.h"

#include <cmath>

namespace tavik {

namespace {

// Returns false in every case, so a reader can store the reason and fail in one statement; a null
// `error` just drops the reason.
bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// An empty text passes: only a missing member or another type fails, and `out` is then left as it
// was.
bool readText(const JSONValue& object, const char* key, QString& out, QString* error)
{
    const JSONValue* v = object.member(QLatin1StringView(key));
    if (!v || !v->string())
        return fail(error, QStringLiteral("\"%1\" is missing or not a text").arg(QLatin1StringView(key)));
    out = *v->string();
    return true;
}

// Missing or null: absent; a text: present; anything else fails.
bool readOptionalText(const JSONValue& object, const char* key, std::optional<QString>& out, QString* error)
{
    const JSONValue* v = object.member(QLatin1StringView(key));
    if (!v || v->isNull())
        return true;
    if (!v->string())
        return fail(error, QStringLiteral("\"%1\" is not a text").arg(QLatin1StringView(key)));
    out = *v->string();
    return true;
}

} // namespace

ClaudeAgentRecord::Status ClaudeAgentRecord::statusFromText(const QString& text)
{
    return fromString<Status>(text).value_or(Status::Unknown);
}

std::optional<ClaudeAgentRecord> ClaudeAgentRecord::fromJSON(const JSONValue& value, QString* error)
{
    if (!value.object()) {
        fail(error, QStringLiteral("an element is not an object"));
        return std::nullopt;
    }
    ClaudeAgentRecord record;
    const JSONValue* pid = value.member(QStringLiteral("pid"));
    const std::optional<double> pidNumber = pid ? pid->toNumber() : std::nullopt;
    // The checks come before the cast because converting a double outside the range of qint32 is
    // undefined. 4711 passes, 4711.5 fails the trunc() test, and 2147483648 fails the range. NaN
    // is unequal to itself and so fails the first comparison; infinity fails the range.
    if (!pidNumber || *pidNumber != std::trunc(*pidNumber) || *pidNumber < -2147483648.0 || *pidNumber > 2147483647.0) {
        fail(error, QStringLiteral("\"pid\" is missing or not a 32-bit whole number"));
        return std::nullopt;
    }
    record.pid = qint32(*pidNumber);
    const JSONValue* started = value.member(QStringLiteral("startedAt"));
    const std::optional<double> startedNumber = started ? started->toNumber() : std::nullopt;
    if (!startedNumber) {
        fail(error, QStringLiteral("\"startedAt\" is missing or not a number"));
        return std::nullopt;
    }
    // Kept as a double without a whole-number test, so a fraction of a millisecond survives.
    record.startedAt = *startedNumber;
    QString status;
    // The || chain stops at the first member that fails, so `error` names that one. The status is
    // read as text first: a missing status fails the record, while an unfamiliar text is accepted
    // and becomes Unknown.
    if (!readText(value, "cwd", record.cwd, error) || !readText(value, "kind", record.kind, error)
        || !readText(value, "sessionId", record.sessionId, error) || !readText(value, "status", status, error)
        || !readOptionalText(value, "name", record.name, error)
        || !readOptionalText(value, "waitingFor", record.waitingFor, error))
        return std::nullopt;
    record.status = statusFromText(status);
    return record;
}

std::optional<QList<ClaudeAgentRecord>> ClaudeAgentRecord::decodeList(QByteArrayView json, QString* error)
{
    JSONDecodeError decodeError;
    const std::optional<JSONValue> document = JSONValue::decode(json, &decodeError);
    if (!document) {
        fail(error, QStringLiteral("%1 at %2").arg(decodeError.reason).arg(decodeError.offset));
        return std::nullopt;
    }
    // An empty list is a valid answer and gives an empty QList, not nothing.
    const JSONValue::Array* elements = document->array();
    if (!elements) {
        fail(error, QStringLiteral("not a list"));
        return std::nullopt;
    }
    QList<ClaudeAgentRecord> records;
    records.reserve(qsizetype(elements->size()));
    for (const JSONValue& element : *elements) {
        std::optional<ClaudeAgentRecord> record = fromJSON(element, error);
        if (!record)
            return std::nullopt;
        records.append(std::move(*record));
    }
    return records;
}

} // namespace tavik
