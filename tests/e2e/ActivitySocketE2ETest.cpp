#include "AppProcess.h"
#include "TempDir.h"
#include "TestBus.h"

#include <QDeadlineTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tavik;

namespace {

// One line out, one line back, over the app's own socket.
QByteArray exchange(const QString& path, const QByteArray& line)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray p = QFile::encodeName(path);
    memcpy(addr.sun_path, p.constData(), size_t(p.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return {};
    }
    const QByteArray out = line + '\n';
    ::send(fd, out.constData(), size_t(out.size()), MSG_NOSIGNAL);
    QByteArray in;
    char buffer[4096];
    while (!in.contains('\n')) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        in.append(buffer, n);
    }
    ::close(fd);
    return in.trimmed();
}

bool waitForFile(const QString& path, bool exists)
{
    QDeadlineTimer deadline(10000);
    while (QFile::exists(path) != exists && !deadline.hasExpired())
        usleep(20000);
    return QFile::exists(path) == exists;
}

} // namespace

TEST(ActivitySocketE2E, AProgramStartsAndEndsItsActivity)
{
    test::TempDir dir;
    test::TestBus bus{test::TestBus::Kind::Session, dir.path()};
    ASSERT_TRUE(bus.isRunning());
    test::AppProcess app{dir.path()};
    app.environment().insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(app.waitForLog(QStringLiteral("Launched")));
    ASSERT_TRUE(waitForFile(app.socketPath(), true));

    EXPECT_EQ(exchange(app.socketPath(), R"({"action":"start","id":"build","title":"Build","progress":0.4})"), QByteArray(R"({"ok":true})"));
    EXPECT_EQ(exchange(app.socketPath(), R"({"action":"update","id":"nope","progress":0.5})").left(12), QByteArray(R"({"error":"No)"));
    EXPECT_EQ(exchange(app.socketPath(), R"({"action":"end","id":"build"})"), QByteArray(R"({"ok":true})"));

    // Quitting stops the module, which removes its socket.
    app.signal(SIGTERM);
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(app.socketPath()));
}
