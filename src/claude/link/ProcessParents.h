#pragma once

// Plain C++ without Qt: the notch tool uses it too.

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/types.h>
#include <unistd.h>

namespace tavik {

struct ProcessStat {
    char state = 0; // 'R', 'S', …; 'Z' for a zombie
    pid_t parent = 0;
};

// The state and parent of a process, read from /proc; nothing when the process is gone.
inline std::optional<ProcessStat> processStat(pid_t pid)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0)
        return std::nullopt;
    buffer[n] = '\0';
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const char* end = std::strrchr(buffer, ')');
    int parent = 0;
    char state = 0;
    if (!end || std::sscanf(end + 1, " %c %d", &state, &parent) != 2)
        return std::nullopt;
    return ProcessStat{state, pid_t(parent)};
}

inline std::optional<pid_t> parentProcess(pid_t pid)
{
    const std::optional<ProcessStat> stat = processStat(pid);
    if (!stat)
        return std::nullopt;
    return stat->parent;
}

// Gone, or exited and not yet reaped.
inline bool hasEnded(pid_t pid)
{
    const std::optional<ProcessStat> stat = processStat(pid);
    return !stat || stat->state == 'Z' || stat->state == 'X';
}

// Whether `ancestor` is `pid` itself or one of its ancestors.
inline bool isSelfOrAncestor(pid_t ancestor, pid_t pid)
{
    // The chain ends at pid 1 (or 0 above it); the bound only guards against a loop.
    for (int depth = 0; pid > 0 && depth < 4096; ++depth) {
        if (pid == ancestor)
            return true;
        const std::optional<pid_t> parent = parentProcess(pid);
        if (!parent)
            return false;
        pid = *parent;
    }
    return false;
}

} // namespace tavik
