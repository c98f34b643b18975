#pragma once

#include <QString>

#include <QByteArray>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>

namespace tavik::detail {

// The longest socket path, in UTF-8 bytes, that the server and its clients accept: the limit
// of the smallest address field in use, whatever this platform's field holds.
inline constexpr qsizetype kMaxSocketPathBytes = 103;

// Fills a zeroed address for a socket file. False for a path that is empty, holds a zero byte
// (either would name something other than that file) or is too long.
inline bool makeUnixAddress(const QString& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toUtf8();
    if (bytes.isEmpty() || bytes.size() > kMaxSocketPathBytes || bytes.contains('\0'))
        return false;
    static_assert(sizeof(address.sun_path) > kMaxSocketPathBytes);
    memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
}

} // namespace tavik::detail
