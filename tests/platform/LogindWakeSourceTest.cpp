/*
 * Runs LogindWakeSource against a private system bus and counts the wake notifications that it
 * posts to a NotificationCenter. Signals come from two senders, the mock that owns logind's bus
 * name and a separate gdbus client, so the sender matters as well as the value. The test turns the
 * event loop itself to let them arrive.
 */
#include "app/core/NotificationCenter.h"
#include "platform/LogindWakeSource.h"

#include "TempDir.h"
#include "TestBus.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

using namespace tavik;

namespace {
// Keeps the event loop turning until the time is up, even if nothing arrives, which is what a
// check that nothing happened needs.
void processEventsFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}
} // namespace

// Against a real bus and logind stand-in: only logind's own PrepareForSleep(false) is a wake.
TEST(LogindWakeSource, PostsAWakeForLogindsResumeOnly)
{
    test::TempDir dir;
    test::TestBus bus(test::TestBus::Kind::System, dir.path());
    ASSERT_TRUE(bus.isRunning());
    // Before the process first connects to the system bus.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
    ASSERT_TRUE(bus.startMock(QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1")));

    NotificationCenter center;
    int wakes = 0;
    center.addObserver(kWorkspaceDidWakeNotification, [&](const Notification&) { ++wakes; });
    LogindWakeSource source(center);
    ASSERT_TRUE(source.isListening());

    // Has the mock send the signal itself, so that it comes from the owner of logind's name. The
    // value is the argument list in GVariant text form, such as [<false>] for a single boolean.
    const auto emitFromLogind = [&](const char* value) {
        return bus.gdbus({QStringLiteral("call"), QStringLiteral("-d"), QStringLiteral("org.freedesktop.login1"), QStringLiteral("-o"),
            QStringLiteral("/org/freedesktop/login1"), QStringLiteral("-m"), QStringLiteral("org.freedesktop.DBus.Mock.EmitSignal"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), QStringLiteral("b"),
            QString::fromLatin1(value)});
    };
    // Another peer sending the same signal is not logind.
    bus.gdbus({QStringLiteral("emit"), QStringLiteral("--system"), QStringLiteral("-o"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("-s"), QStringLiteral("org.freedesktop.login1.Manager.PrepareForSleep"), QStringLiteral("false")});
    // True announces that sleep is about to begin, so it must not count as a wake either. One wait
    // covers both signals.
    EXPECT_FALSE(emitFromLogind("[<true>]").isNull());
    processEventsFor(300);
    EXPECT_EQ(wakes, 0);

    EXPECT_FALSE(emitFromLogind("[<false>]").isNull());
    QDeadlineTimer deadline(5000);
    while (wakes == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(wakes, 1);
}
