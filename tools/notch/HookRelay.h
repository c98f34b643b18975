#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace notch {

// What the relay tells the app about the Claude Code process it runs for.
struct HookContext {
    pid_t pid = 0;
    double sentAt = 0; // seconds since 1970
    std::optional<std::string> entrypoint;
    std::optional<std::string> terminal;
    std::optional<std::string> tmuxPane;
    bool remoteControl = false;
};

// A line (without the newline) may hold at most this many bytes.
inline constexpr size_t kMaxLineBytes = 65536;

// The one line sent for a hook input, or nothing when none is sent: the input is not JSON, or
// it does not fit. Only a "PermissionRequest" is never shortened (its answer is built from its
// input); other events lose their largest payload members until the line fits.
std::optional<std::string> hookLine(std::string_view input, const HookContext& context);

// The Claude Code process: the nearest ancestor P, from the parent up, that has
// "sessions/P.json" in Claude Code's configuration folder; else "CLAUDE_PID" when it names an
// ancestor or a process that has ended; else the parent.
pid_t claudeProcess(const std::string& configFolder);
std::string claudeConfigFolder();
std::string hookSocketPath();
HookContext contextFromEnvironment();

// "claude-hook": relays standard input to the hook socket and writes the reply's output to
// standard output. Always 0: a missing app must never block Claude Code.
int runClaudeHook();

} // namespace notch
