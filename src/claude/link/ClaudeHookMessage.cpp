/*
 * Turns the lines exchanged with a hook client into values and back, and renders mod commands as
 * JSON. Decoding a message is all or nothing: a missing required member or a mistyped optional one
 * rejects the whole line, so callers don't meet a half-filled message. The payload is kept whole,
 * and the event name and session ID are looked up in it on each call. When encoding, absent
 * optional members are left out instead of being written as null.
 */
#include "claude/link/ClaudeHookMessage.h"
#include "claude/link/JsonFields.h"

#include <cmath>

namespace tavik {

namespace {


std::optional<QString> payloadText(const JSONValue& payload, const char* key)
{
    const JSONValue* v = payload.member(QLatin1StringView(key));
    if (!v || !v->string())
        return std::nullopt;
    return *v->string();
}

} // namespace

std::optional<ClaudeHookMessage> ClaudeHookMessage::decode(QByteArrayView line)
{
    const std::optional<JSONValue> document = JSONValue::decode(line);
    if (!document || !document->object())
        return std::nullopt;
    ClaudeHookMessage message;
    const JSONValue* payload = document->member(QStringLiteral("payload"));
    const JSONValue* remote = document->member(QStringLiteral("remoteControl"));
    const JSONValue* sent = document->member(QStringLiteral("sentAt"));
    if (!payload || !remote || !remote->toBool() || !sent || !sent->toNumber())
        return std::nullopt;
    message.payload = *payload;
    message.remoteControl = *remote->toBool();
    message.sentAt = *sent->toNumber();
    // A null pid counts as an absent one; any other value has to pass the number check below or
    // the line is rejected.
    if (const JSONValue* pid = document->member(QStringLiteral("pid")); pid && !pid->isNull()) {
        const std::optional<double> n = pid->toNumber();
        // The range check comes before the cast because converting an out-of-range double to
        // qint32 is undefined. 12.5 fails the trunc comparison, and so does NaN, which is unequal
        // to itself; 2147483648 fails the upper bound.
        if (!n || *n != std::trunc(*n) || *n < -2147483648.0 || *n > 2147483647.0)
            return std::nullopt;
        message.pid = qint32(*n);
    }
    if (!optionalText(*document, "entrypoint", message.entrypoint) || !optionalText(*document, "terminal", message.terminal)
        || !optionalText(*document, "tmuxPane", message.tmuxPane))
        return std::nullopt;
    return message;
}

QByteArray ClaudeHookMessage::encode() const
{
    JSONValue::Object object{
        {QStringLiteral("payload"), payload},
        {QStringLiteral("remoteControl"), remoteControl},
        {QStringLiteral("sentAt"), sentAt},
    };
    if (pid)
        object.emplace(QStringLiteral("pid"), *pid);
    if (entrypoint)
        object.emplace(QStringLiteral("entrypoint"), *entrypoint);
    if (terminal)
        object.emplace(QStringLiteral("terminal"), *terminal);
    if (tmuxPane)
        object.emplace(QStringLiteral("tmuxPane"), *tmuxPane);
    // The fallback lacks the required members, so decode() rejects it.
    return JSONValue(std::move(object)).encode(JSONEncoding::slashesUnescaped()).value_or(QByteArray("{}"));
}

std::optional<QString> ClaudeHookMessage::eventName() const
{
    return payloadText(payload, "hook_event_name");
}

std::optional<QString> ClaudeHookMessage::sessionID() const
{
    return payloadText(payload, "session_id");
}

QByteArray ClaudeHookReply::encode() const
{
    if (!output)
        return QByteArrayLiteral("{}");
    return JSONValue::object({{QStringLiteral("output"), *output}})
        .encode(JSONEncoding::slashesUnescaped())
        .value_or(QByteArrayLiteral("{}"));
}

std::optional<ClaudeHookReply> ClaudeHookReply::decode(QByteArrayView line)
{
    const std::optional<JSONValue> document = JSONValue::decode(line);
    if (!document || !document->object())
        return std::nullopt;
    ClaudeHookReply reply;
    // A null output reads the same as a missing one: the reply has no output.
    if (const JSONValue* output = document->member(QStringLiteral("output")); output && !output->isNull())
        reply.output = *output;
    return reply;
}

JSONValue ClaudeModCommand::toJSON() const
{
    // Reply is the one alternative with data; Stop is what remains, so a third alternative would
    // need its own branch here.
    if (const auto* r = std::get_if<Reply>(&value))
        return JSONValue::object({{QStringLiteral("command"), "reply"}, {QStringLiteral("text"), r->text}});
    return JSONValue::object({{QStringLiteral("command"), "stop"}});
}

} // namespace tavik
