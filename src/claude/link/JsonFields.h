#pragma once

#include "claude/link/json/JSONValue.h"

#include <QString>

#include <optional>

namespace tavik {

// An optional text member: missing or null reads as absent; any other type is unreadable.
inline bool optionalText(const JSONValue& object, const char* key, std::optional<QString>& out)
{
    const JSONValue* v = object.member(QLatin1StringView(key));
    if (!v || v->isNull())
        return true;
    if (!v->string())
        return false;
    out = *v->string();
    return true;
}

} // namespace tavik
