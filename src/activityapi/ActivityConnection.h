#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tavik {

// The client side of a connection to an activity socket server, as the single-instance probe
// uses it.
class ActivityConnection final {
public:
    enum class Failure {
        Unreachable, // nothing listens there (or the path cannot name a socket)
        Busy,        // a listener is there, but its backlog is full
    };

    // Connects without ever blocking: a listener that is alive but does not accept answers
    // Busy at once. The descriptor is close-on-exec, in blocking mode, and the caller's to close.
    static std::optional<int> connect(const QString& path, Failure* failure = nullptr);

    ActivityConnection() = delete;
};

// Writes as much of the bytes as the socket takes now; EINTR is retried. Returns the count
// written (fewer than given when the socket would block), or nothing when the write failed.
// Never raises SIGPIPE.
std::optional<qsizetype> writeAll(QByteArrayView bytes, int fd);

} // namespace tavik
