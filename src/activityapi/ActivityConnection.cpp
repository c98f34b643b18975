#include "activityapi/ActivityConnection.h"

#include "activityapi/UnixSocketAddress.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavik {

std::optional<int> ActivityConnection::connect(const QString& path, Failure* failure)
{
    if (failure)
        *failure = Failure::Unreachable;
    sockaddr_un address;
    if (!detail::makeUnixAddress(path, address))
        return std::nullopt;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return std::nullopt;
    // A local connect completes at once or fails; EAGAIN means a full backlog, which a
    // blocking connect would wait on for as long as the other side hangs.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
            return fd;
    } else if (failure && (errno == EAGAIN || errno == EINPROGRESS)) {
        *failure = Failure::Busy;
    }
    ::close(fd);
    return std::nullopt;
}

std::optional<qsizetype> writeAll(QByteArrayView bytes, int fd)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + written, size_t(bytes.size() - written), MSG_NOSIGNAL);
        if (n >= 0) {
            written += n;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return written;
        return std::nullopt;
    }
    return written;
}

} // namespace tavik
