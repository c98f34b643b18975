#pragma once

#include "claude/link/json/JSONValue.h"

#include <optional>

namespace tavik {

// How much of a session's context window is in use.
struct ClaudeContextUse {
    qint64 percent = 0; // 0 to 100
    std::optional<qint64> tokens;
    std::optional<qint64> window;

    // From the "context" member of a usage message; nothing for malformed input.
    static std::optional<ClaudeContextUse> fromJSON(const JSONValue* value);

    friend bool operator==(const ClaudeContextUse&, const ClaudeContextUse&) = default;
};

} // namespace tavik
