#include "E2EFixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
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

QImage screenshot()
{
    QProcess shot;
    shot.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    if (!shot.waitForFinished(20000))
        return {};
    return QImage::fromData(shot.readAllStandardOutput(), "PNG");
}

// The width of the black run through the screen's top centre on one row of a screenshot.
int blackWidthAt(int row)
{
    const QImage image = screenshot();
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

// The dark pixels of a screenshot (the desktop is blue): their extent over all rows, on row 90
// (the body, whose content may be light) and on the top row (the flared corners), in x from the
// screen's centre.
struct Extent {
    int bottom = -1, left = INT_MAX, right = -1, topLeft = INT_MAX, topRight = -1;
    bool operator==(const Extent&) const = default;
};

Extent darkExtent(const QImage& image)
{
    Extent e;
    const int mid = image.width() / 2;
    for (int y = 0; y < 300 && !image.isNull(); ++y)
        for (int x = mid - 300; x < mid + 300; ++x)
            if (qGray(image.pixel(x, y)) < 16) {
                e.bottom = std::max(e.bottom, y);
                if (y == 90) {
                    e.left = std::min(e.left, x - mid);
                    e.right = std::max(e.right, x - mid);
                }
                if (y == 0) {
                    e.topLeft = std::min(e.topLeft, x - mid);
                    e.topRight = std::max(e.topRight, x - mid);
                }
            }
    return e;
}

// Waits until the opening spring settles (two screenshots in a row agree, 180 high) and the
// content is ready to be checked (it may load and fade in after the shape), and returns the last
// screenshot.
QImage settledOpenNotch(const std::function<bool(const QImage&)>& ready)
{
    QImage shot = screenshot();
    Extent e = darkExtent(shot);
    for (int i = 0; i < 50; ++i) {
        QThread::msleep(150);
        shot = screenshot();
        const Extent next = darkExtent(shot);
        const bool same = next == e;
        e = next;
        if (same && std::abs(e.bottom + 1 - 180) <= 2 && ready(shot))
            break;
    }
    return shot;
}

// A dark shape 528 wide at its top edge and 180 high, centred at the top of the screen.
void expectOpenNotchShape(const QImage& shot)
{
    const Extent e = darkExtent(shot);
    EXPECT_NEAR(e.bottom + 1, 180, 2);
    EXPECT_NEAR(e.right - e.left + 1, 500, 4);
    EXPECT_NEAR((e.left + e.right) / 2.0, 0, 2);
    // 528 wide at the top; the flares' thin tips lose a few pixels to the window's shape.
    EXPECT_NEAR(e.topRight - e.topLeft + 1, 522, 8);
}

// The header's capsule of tab buttons at the left: where it runs along the header's middle row
// (its fill is a little lighter than the notch's black), and how many light symbols stand in it.
struct TabRow {
    int left = -1, width = 0, symbols = 0;
};

TabRow leftTabRow(const QImage& image)
{
    TabRow row;
    const int mid = image.width() / 2, y = 14;
    const auto notBlack = [&](int x) { return qGray(image.pixel(x, y)) > 8; };
    // Past the desktop and the notch's black edge.
    int x = mid - 300;
    while (x < mid && notBlack(x))
        ++x;
    while (x < mid && !notBlack(x))
        ++x;
    if (x == mid)
        return row;
    row.left = x - mid;
    while (x < mid && notBlack(x))
        ++x;
    row.width = x - mid - row.left;
    bool inSymbol = false;
    for (int c = mid + row.left; c < mid + row.left + row.width; ++c) {
        bool light = false;
        for (int r = 4; r < 26; ++r)
            light = light || qGray(image.pixel(c, r)) > 120;
        row.symbols += light && !inSymbol;
        inSymbol = light;
    }
    return row;
}

// Starts an app with its notch opened at launch, over a blue desktop that the black notch
// stands out from; true once it has launched.
bool launchOpen(test::AppProcess& process)
{
    return QProcess::execute(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#3a6ea5")}) == 0
        && process.start({QStringLiteral("-MoveToApplicationsDeclined"), QStringLiteral("YES"), QStringLiteral("-OpenOnLaunch"), QStringLiteral("YES")})
        && process.waitForLog(QStringLiteral("Launched"));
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

// Opened at launch, the notch is a dark shape 528 wide at its top edge and 180 high, centred
// at the top of the screen.
TEST_F(ActivitySocketE2E, TheOpenNotchSitsAtTheTopCentre)
{
    ASSERT_TRUE(launchOpen(app));
    const QImage shot = settledOpenNotch([](const QImage& image) { return leftTabRow(image).width > 0; });
    expectOpenNotchShape(shot);
    // Home alone: the app's name (about 34 wide) stands in the header, no capsule of buttons.
    const TabRow row = leftTabRow(shot);
    EXPECT_GT(row.width, 0);
    EXPECT_LT(row.width, 60);
    app.signal(SIGTERM);
    ASSERT_TRUE(app.waitForExit());
}

// With a module's two tabs, the open notch keeps its size and place, and its header holds the
// row of three tab buttons (Home, then the module's two) in place of the app's name.
TEST_F(ActivitySocketE2E, TheOpenNotchWithTwoModuleTabs)
{
    test::AppProcess tabs(dir.path(), qEnvironmentVariable("TAVIK_TEST_TABS_BINARY"));
    tabs.environment() = app.environment();
    ASSERT_TRUE(launchOpen(tabs));
    const QImage shot = settledOpenNotch([](const QImage& image) { return leftTabRow(image).symbols == 3; });
    if (const QByteArray dir = qgetenv("TAVIK_VIEW_SHOTS"); !dir.isEmpty())
        shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/e2e-open-tabs.png"));
    expectOpenNotchShape(shot);
    // Three buttons of 30 in a capsule 4 wider, from 30 inside the notch's left top corner.
    const TabRow row = leftTabRow(shot);
    EXPECT_NEAR(row.left, -264 + 30, 3);
    EXPECT_NEAR(row.width, 3 * 30 + 4, 3);
    EXPECT_EQ(row.symbols, 3);
    tabs.signal(SIGTERM);
    ASSERT_TRUE(tabs.waitForExit());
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
