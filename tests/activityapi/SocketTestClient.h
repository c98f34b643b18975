#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <linux/sockios.h>

#include "LoopWait.h"

namespace tavik::test {

// The server lives on the main loop.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000) { return waitUntil(done, timeoutMs); }
inline void pumpFor(int ms) { runLoopFor(ms); }

// A client in the same thread as the server: non-blocking, reading through the main loop.
class SocketTestClient {
public:
    explicit SocketTestClient(const QString& path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = path.toUtf8();
        memcpy(address.sun_path, bytes.constData(), std::min<size_t>(size_t(bytes.size()), sizeof address.sun_path - 1));
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readSome(); });
    }
    ~SocketTestClient() { close(); }
    SocketTestClient(const SocketTestClient&) = delete;
    SocketTestClient& operator=(const SocketTestClient&) = delete;

    bool isConnected() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // A client that does not read its answers.
    void setReading(bool on)
    {
        if (notifier_ && !closed_)
            notifier_->setEnabled(on);
    }

    // Writes everything, letting the server run whenever the socket is full.
    bool write(QByteArrayView bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            if (!pumpUntil([this] {
                    pollfd p{fd_, POLLOUT, 0};
                    return ::poll(&p, 1, 0) > 0;
                }))
                return false;
        }
        return true;
    }

    // Waits until the server has read every byte written so far.
    bool waitUntilRead()
    {
        return pumpUntil([this] {
            int queued = 0;
            return ::ioctl(fd_, SIOCOUTQ, &queued) == 0 && queued == 0;
        });
    }

    std::optional<QByteArray> readLine(int timeoutMs = 10000)
    {
        if (!pumpUntil([this] { return received_.contains('\n') || closed_; }, timeoutMs))
            return std::nullopt;
        const qsizetype at = received_.indexOf('\n');
        if (at < 0)
            return std::nullopt;
        QByteArray line = received_.left(at);
        received_.remove(0, at + 1);
        return line;
    }

    // The server closed the connection (after everything it sent was read).
    bool waitForClose(int timeoutMs = 10000)
    {
        return pumpUntil([this] { return closed_; }, timeoutMs);
    }
    bool isClosed() const { return closed_; }
    const QByteArray& received() const { return received_; }

    void shutdownWrite() { ::shutdown(fd_, SHUT_WR); }
    void close()
    {
        notifier_.reset();
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    void readSome()
    {
        char buffer[65536];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            received_.append(buffer, n);
            return;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        // End of input, or a reset from a server that closed with our bytes unread.
        closed_ = true;
        notifier_->setEnabled(false);
    }

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QByteArray received_;
    bool closed_ = false;
};

} // namespace tavik::test
