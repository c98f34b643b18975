/*
 * Runs the reader of the desktop's accessibility settings against a test session bus and checks
 * what reaches the shared AccessibilityPreferences. A fake portal and the reader sit on separate
 * named connections, so answers and change signals really cross the bus and are awaited in real
 * time. Tests with a portal fill in its values, serve it and only then start the reader, since
 * start() waits for the first answers. Later changes go through set(), which also emits the
 * signal. The remaining tests leave out the portal or the bus and check the log.
 */
#include "app/core/Log.h"
#include "notch/style/AccessibilityPreferences.h"
#include "notch/style/DesktopAccessibilitySettings.h"

#include "TempDir.h"
#include "TestBus.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavik;

namespace {

const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kGnome = QStringLiteral("org.gnome.desktop.interface");
const QString kGnomeA11y = QStringLiteral("org.gnome.desktop.a11y.interface");

// The desktop's settings portal as xdg-desktop-portal serves it: Read answers the value inside
// one variant more, and a key it does not have with org.freedesktop.portal.Error.NotFound.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    // Keyed by group, a newline and the key. Tests that insert here directly emit no signal, which
    // suits values set before the portal is served.
    QHash<QString, QVariant> values;

    // Stores before emitting, so a Read prompted by the signal already finds the new value. The
    // signal carries the value in a single variant, unlike Read.
    void set(const QString& group, const QString& key, const QVariant& value)
    {
        values.insert(group + u'\n' + key, value);
        Q_EMIT SettingChanged(group, key, QDBusVariant(value));
    }

public Q_SLOTS:
    QDBusVariant Read(const QString& group, const QString& key)
    {
        const auto it = values.constFind(group + u'\n' + key);
        if (it == values.constEnd()) {
            // The error is itself the reply, so the empty value returned after it is not sent.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
            return {};
        }
        // A stored false goes out as a variant holding a variant holding false.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*it)));
    }

Q_SIGNALS:
    void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

// Waits for the bus to deliver (real time: the answer comes from another connection).
template <class F> bool eventually(F condition)
{
    // Keeps handling events while it polls, and gives up with false after 5 seconds.
    return QTest::qWaitFor(condition, 5000);
}

class DesktopAccessibility : public ::testing::Test {
protected:
    void SetUp() override
    {
        bus_ = std::make_unique<test::TestBus>(test::TestBus::Kind::Session, dir_.path());
        ASSERT_TRUE(bus_->isRunning());
        client_ = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("a11y-client"));
        ASSERT_TRUE(client_.isConnected());
    }
    void TearDown() override
    {
        // The preferences are shared by the whole process, so values left here would leak into the
        // next test.
        AccessibilityPreferences::shared().reset();
        // connectToBus() hands back an existing connection of the same name, so without these
        // calls the next test would be given one to this test's bus.
        QDBusConnection::disconnectFromBus(QStringLiteral("a11y-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("a11y-portal"));
    }

    // Puts the portal on the bus.
    void servePortal()
    {
        // Qt keeps the named connection open after this local handle goes away, until TearDown()
        // drops it.
        QDBusConnection c = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("a11y-portal"));
        ASSERT_TRUE(c.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        ASSERT_TRUE(c.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal_,
                                     QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    }

    // Starts reading and waits for the first answers.
    std::unique_ptr<DesktopAccessibilitySettings> start(QDBusConnection bus)
    {
        auto reader = std::make_unique<DesktopAccessibilitySettings>(AccessibilityPreferences::shared(), bus);
        QSignalSpy ready(reader.get(), &DesktopAccessibilitySettings::ready);
        reader->start();
        // ready may already have been emitted inside start(); waiting then would sit out the full
        // 5 seconds for a second signal.
        if (ready.isEmpty())
            ready.wait(5000);
        EXPECT_EQ(ready.count(), 1);
        EXPECT_TRUE(reader->isReady());
        return reader;
    }

    AccessibilityPreferences& prefs = AccessibilityPreferences::shared();
    test::TempDir dir_;
    std::unique_ptr<test::TestBus> bus_;
    // QDBusConnection has no default constructor, so it is given a name here and replaced in
    // SetUp().
    QDBusConnection client_{QString()};
    FakePortal portal_;
};

} // namespace

TEST_F(DesktopAccessibility, GnomeKeysAndTheirChanges)
{
    // The meaning is inverted: animations disabled is reported as reduceMotion true.
    portal_.values.insert(kGnome + QStringLiteral("\nenable-animations"), false);
    portal_.values.insert(kGnomeA11y + QStringLiteral("\nhigh-contrast"), true);
    servePortal();
    auto reader = start(client_);
    EXPECT_TRUE(prefs.reduceMotion());
    EXPECT_TRUE(prefs.increaseContrast());
    EXPECT_FALSE(prefs.reduceTransparency()) << "the desktop has no such setting";

    QSignalSpy motion(&prefs, &AccessibilityPreferences::reduceMotionChanged);
    portal_.set(kGnome, QStringLiteral("enable-animations"), true);
    EXPECT_TRUE(motion.wait(5000));
    EXPECT_FALSE(prefs.reduceMotion());
    // A key the reader does not follow changes nothing.
    portal_.set(kGnome, QStringLiteral("gtk-theme"), QStringLiteral("HighContrast"));
    // Signals from one connection arrive in order, so once this change shows, the theme change
    // before it has been handled too, and the motion count below covers it.
    portal_.set(kGnomeA11y, QStringLiteral("high-contrast"), false);
    EXPECT_TRUE(eventually([&] { return !prefs.increaseContrast(); }));
    EXPECT_EQ(motion.count(), 1);
}

TEST_F(DesktopAccessibility, FreedesktopKeysSpeakForTheDesktop)
{
    portal_.values.insert(kAppearance + QStringLiteral("\ncontrast"), 1u);
    portal_.values.insert(kAppearance + QStringLiteral("\nreduced-motion"), 0u);
    // Both GNOME values contradict the freedesktop ones: alone they would give reduced motion and
    // normal contrast, yet the expectations are the opposite.
    portal_.values.insert(kGnome + QStringLiteral("\nenable-animations"), false);
    portal_.values.insert(kGnomeA11y + QStringLiteral("\nhigh-contrast"), false);
    servePortal();
    auto reader = start(client_);
    EXPECT_TRUE(prefs.increaseContrast());
    EXPECT_FALSE(prefs.reduceMotion());

    portal_.set(kAppearance, QStringLiteral("reduced-motion"), 1u);
    EXPECT_TRUE(eventually([&] { return prefs.reduceMotion(); }));
    portal_.set(kAppearance, QStringLiteral("contrast"), 0u);
    EXPECT_TRUE(eventually([&] { return !prefs.increaseContrast(); }));
}

TEST_F(DesktopAccessibility, WithoutAPortalThePreferencesStayAndTheLogSaysSoOnce)
{
    // Set away from the value a reset leaves, so a failed read that wrote a default would be
    // noticed.
    prefs.setReduceMotion(true);
    LogCapture log;
    // start() also expects exactly one ready, so a failed read must still finish the first round.
    auto reader = start(client_);
    EXPECT_TRUE(prefs.reduceMotion());
    EXPECT_FALSE(prefs.increaseContrast());
    EXPECT_EQ(log.count(QStringLiteral("Desktop accessibility settings unavailable: org.freedesktop.DBus.Error.ServiceUnknown"),
                        QStringLiteral("app")),
              1);
    // Several settings are read, but their failures together may add just one message.
    EXPECT_EQ(log.messages().size(), 1);
}

TEST_F(DesktopAccessibility, WithoutABus)
{
    LogCapture log;
    // No connection was ever opened under this name, so the handle is a disconnected one. The
    // reader must still become ready.
    auto reader = start(QDBusConnection(QStringLiteral("no-such-connection")));
    EXPECT_TRUE(log.contains(QStringLiteral("Desktop accessibility settings unavailable: no session bus"), QStringLiteral("app")));
    EXPECT_FALSE(prefs.reduceMotion());
}

#include "DesktopAccessibilitySettingsTest.moc"
