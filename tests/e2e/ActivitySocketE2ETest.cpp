#include "E2EFixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>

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

// The width of the black run through the screen's top centre on one row of a screenshot.
int blackWidthAt(int row)
{
    QProcess shot;
    shot.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    if (!shot.waitForFinished(20000))
        return -1;
    const QImage image = QImage::fromData(shot.readAllStandardOutput(), "PNG");
    if (image.isNull())
        return -1;
    const auto black = [&](int x) { return qGray(image.pixel(x, row)) < 16; };
    const int mid = image.width() / 2;
    if (!black(mid))
        return 0;
    int left = mid, right = mid;
    while (left > 0 && black(left - 1))
        --left;
    while (right + 1 < image.width() && black(right + 1))
        ++right;
    return right - left + 1;
}

// Waits for the notch to settle at a width within a range (it animates on the way).
int settledWidth(int row, int low, int high)
{
    int width = -1;
    for (int i = 0; i < 100; ++i) {
        width = blackWidthAt(row);
        if (width >= low && width <= high)
            return width;
        QThread::msleep(100);
    }
    return width;
}

using ActivitySocketE2E = test::E2E;

} // namespace

// The activity shows in the wings of the running app's notch: on the screen, the closed notch
// grows from its bare width by the two wings.
TEST_F(ActivitySocketE2E, TheActivityIsDrawnInTheWings)
{
    // A background that the black notch stands out from.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#3a6ea5")}), 0);
    launch();
    ASSERT_TRUE(waitForFile(app.socketPath(), true));

    // Xvfb has no top panel: a virtual notch 190 x 24, with the flared corners 202 at its top.
    // Above the wings' icons.
    const int row = 2;
    const int bare = settledWidth(row, 185, 215);
    EXPECT_GE(bare, 185);
    EXPECT_LE(bare, 215);

    ASSERT_EQ(exchange(app.socketPath(), R"({"action":"start","id":"build","title":"Build","progress":0.4})"), QByteArray(R"({"ok":true})"));
    // After the start's peek: two wings of 24 + 24 beside the notch.
    const int wings = settledWidth(row, 280, 310);
    EXPECT_GE(wings, 280) << "bare " << bare;
    EXPECT_LE(wings, 310);

    ASSERT_EQ(exchange(app.socketPath(), R"({"action":"end","id":"build"})"), QByteArray(R"({"ok":true})"));
    EXPECT_LE(settledWidth(row, 185, 215), 215);

    app.signal(SIGTERM);
    ASSERT_TRUE(app.waitForExit());
}

TEST_F(ActivitySocketE2E, AProgramStartsAndEndsItsActivity)
{
    launch();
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
