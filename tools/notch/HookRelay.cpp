/*
 * Reads a hook's JSON from standard input, wraps it with facts about the calling process into one
 * line of limited size, sends that over a Unix socket and prints the "output" member of the reply.
 * runClaudeHook() drives the steps in that order, and connects only once hookLine() has produced a
 * line. Whatever step fails, the hook prints no output of its own making and still returns 0.
 */
#include "HookRelay.h"

#include "JsonScan.h"
#include "claude/link/ProcessParents.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <numeric>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace notch {

namespace {

// A variable set to an empty text counts as unset, so callers go on to their next source.
std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

std::string homeFolder()
{
    if (std::optional<std::string> home = environment("HOME"))
        return *home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? std::string(entry->pw_dir) : std::string();
}

// "/run/a/notch.sock" gives "/run/a", "/notch.sock" gives "/", and a bare "notch.sock" gives ".".
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The payload goes in unquoted, so it must already be valid JSON without line breaks. hookLine()
// passes the parser's compact text, which is both.
std::string assemble(std::string_view payload, const HookContext& c)
{
    char number[64];
    std::string line = "{\"payload\":";
    line.append(payload);
    std::snprintf(number, sizeof number, ",\"pid\":%d", int(c.pid));
    line += number;
    std::snprintf(number, sizeof number, ",\"sentAt\":%.3f", c.sentAt);
    line += number;
    auto text = [&](const char* key, const std::optional<std::string>& value) {
        if (!value)
            return;
        // A value that is not UTF-8 is left out rather than spoil the line.
        if (std::optional<std::string> quoted = quoteJson(*value)) {
            line += ",\"";
            line += key;
            line += "\":";
            line += *quoted;
        }
    };
    text("entrypoint", c.entrypoint);
    text("terminal", c.terminal);
    text("tmuxPane", c.tmuxPane);
    line += c.remoteControl ? ",\"remoteControl\":true}" : ",\"remoteControl\":false}";
    return line;
}

bool writeAll(int fd, std::string_view bytes, bool socket)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a closed peer an error return; without it SIGPIPE could end the
        // process with a status other than 0. Plain write() serves standard output, which need not
        // be a socket.
        const ssize_t n = socket ? ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) : ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

std::string readAll(int fd)
{
    std::string out;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // An error counts as the end of input. An object cut short by it then fails to parse and
        // nothing is sent.
        if (n <= 0)
            return out;
        out.append(buffer, size_t(n));
    }
}

int connectTo(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must be shorter than sun_path: the structure starts zeroed, so the byte after the
    // copied path ends it. A zero inside the path would cut it short.
    if (path.empty() || path.size() >= sizeof address.sun_path || path.find('\0') != std::string::npos)
        return -1;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int result;
    do
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The reply line, or nothing when the app closed first.
std::optional<std::string> readLine(int fd)
{
    std::string received;
    char buffer[65536];
    for (;;) {
        const size_t newline = received.find('\n');
        if (newline != std::string::npos)
            return received.substr(0, newline);
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        received.append(buffer, size_t(n));
    }
}

} // namespace

std::optional<std::string> hookLine(std::string_view input, const HookContext& context)
{
    const std::optional<JsonDocument> doc = JsonDocument::parse(input);
    if (!doc)
        return std::nullopt;
    // The limit applies to the compact text, so an input that is too long only through its white
    // space is still sent whole.
    std::string line = assemble(doc->text, context);
    if (line.size() <= kMaxLineBytes)
        return line;
    const JsonDocument::Member* event = doc->isObject ? doc->member("hook_event_name") : nullptr;
    const std::optional<std::string> name = event ? decodeJsonString(doc->value(*event)) : std::nullopt;
    // A missing or non-string event name compares unequal here, so such an object may be
    // shortened. Other JSON values have no members to drop.
    if (!doc->isObject || name == "PermissionRequest")
        return std::nullopt;

    // The wrapping's share of the line; it stays the same while members are dropped.
    const size_t overhead = line.size() - doc->text.size();
    std::vector<size_t> order(doc->members.size());
    std::iota(order.begin(), order.end(), size_t(0));
    auto length = [&](size_t i) { return doc->members[i].end - doc->members[i].begin; };
    // Longest first, so few members are lost; equal lengths keep their input order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return length(a) > length(b); });
    std::vector<bool> dropped(doc->members.size(), false);
    size_t payloadSize = doc->text.size();
    for (const size_t i : order) {
        if (payloadSize + overhead <= kMaxLineBytes)
            break;
        dropped[i] = true;
        // Members of 60000, 10000 and 100 bytes make a payload of 70104 with braces and commas.
        // Dropping the first leaves 70104 - 60001 = 10103, which fits with a small overhead, so
        // the others stay.
        payloadSize -= length(i) + 1; // and its comma
    }
    line = assemble(doc->withoutMembers(dropped), context);
    // Measured anew, since the context's own texts may exceed the limit, and the running count is
    // one byte low once all members are gone (n members have n - 1 commas).
    if (line.size() > kMaxLineBytes)
        return std::nullopt;
    return line;
}

std::string claudeConfigFolder()
{
    if (std::optional<std::string> folder = environment("CLAUDE_CONFIG_DIR"))
        return *folder;
    return homeFolder() + "/.claude";
}

pid_t claudeProcess(const std::string& configFolder)
{
    const pid_t parent = ::getppid();
    std::optional<pid_t> candidate = parent;
    // If the parent is 300, its parent 200, and only sessions/200.json exists, 300 is tried first
    // and 200 is returned. The walk stops before process 1 and after 64 steps at the latest.
    for (int depth = 0; candidate && *candidate > 1 && depth < 64; ++depth) {
        const std::string file = configFolder + "/sessions/" + std::to_string(*candidate) + ".json";
        if (::access(file.c_str(), F_OK) == 0)
            return *candidate;
        candidate = tavik::parentProcess(*candidate);
    }
    // Claude Code removes its session file before its last hooks run, and may have exited by
    // the time they do; it also names itself in the environment of its hooks. That name counts
    // when it is an ancestor, or a process that has ended (not one that lives elsewhere).
    if (std::optional<std::string> named = environment("CLAUDE_PID")) {
        char* end = nullptr;
        const long pid = std::strtol(named->c_str(), &end, 10);
        // The whole text must be a number, so "12x" is refused, and the upper bound keeps the
        // value within a 32-bit pid_t.
        if (end && *end == '\0' && pid > 1 && pid <= 0x7fffffff
            && (tavik::isSelfOrAncestor(pid_t(pid), parent) || tavik::hasEnded(pid_t(pid))))
            return pid_t(pid);
    }
    return parent;
}

std::string hookSocketPath()
{
    if (std::optional<std::string> path = environment("NOTCH_CLAUDE_SOCKET"))
        return *path;
    std::string activity;
    if (std::optional<std::string> path = environment("NOTCH_SOCKET"))
        activity = *path;
    else if (std::optional<std::string> data = environment("XDG_DATA_HOME"))
        activity = *data + "/Tavik/notch.sock";
    else
        activity = homeFolder() + "/.local/share/Tavik/notch.sock";
    // Only the folder of the other socket counts: "/tmp/x/notch.sock" leads to
    // "/tmp/x/claude.sock". NOTCH_CLAUDE_SOCKET, in contrast, is taken whole.
    return folderOf(activity) + "/claude.sock";
}

HookContext contextFromEnvironment()
{
    HookContext context;
    context.pid = claudeProcess(claudeConfigFolder());
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    context.sentAt = double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    context.entrypoint = environment("CLAUDE_CODE_ENTRYPOINT");
    context.terminal = environment("TERM_PROGRAM");
    context.tmuxPane = environment("TMUX_PANE");
    return context;
}

int runClaudeHook()
{
    const std::string input = readAll(0);
    const std::optional<std::string> line = hookLine(input, contextFromEnvironment());
    if (!line)
        return 0;
    const int fd = connectTo(hookSocketPath());
    if (fd < 0)
        return 0;
    // The connection stays open both ways until the reply: a held request whose client ends
    // its output is dropped.
    std::optional<std::string> reply;
    if (writeAll(fd, *line + "\n", true))
        reply = readLine(fd);
    ::close(fd);
    if (!reply)
        return 0;
    const std::optional<JsonDocument> answer = JsonDocument::parse(*reply);
    const JsonDocument::Member* output = answer && answer->isObject ? answer->member("output") : nullptr;
    // The value is compared as a raw token, so the string "null", which keeps its quotes, is still
    // printed.
    if (!output || answer->value(*output) == "null")
        return 0;
    writeAll(1, std::string(answer->value(*output)) + "\n", false);
    return 0;
}

} // namespace notch
