// A client process for tests that need a peer outside the test process (another user):
// connects to the socket, sends one line, and prints what came back before the close.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOCKET LINE\n", argv[0]);
        return 2;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::printf("connect failed: %s\n", std::strerror(errno));
        return 0;
    }
    const std::string line = std::string(argv[2]) + "\n";
    ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    std::string received;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            received.append(buffer, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A reset (our line unread) and an end of input both mean the server closed.
        std::printf("%s:%s\n", n == 0 || errno == ECONNRESET ? "closed" : "timeout", received.c_str());
        return 0;
    }
}
