/*
 * Passes logind's sleep signal from the system bus on to the app's notification centre. The
 * constructor subscribes once; after that Qt calls prepareForSleep, which drops the notice before
 * sleep and posts only the one after it. With no system bus the setup ends early and listening_
 * stays false.
 */
#include "LogindWakeSource.h"

#include "app/core/Log.h"
#include "app/core/NotificationCenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace tavik {

namespace {
const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
}

LogindWakeSource::LogindWakeSource(NotificationCenter& center, QObject* parent) : QObject(parent), center_(center)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        SharedLoggers::app().notice("No system bus (%{public}s); waking from sleep is noticed only by the timers themselves",
            bus.lastError().message());
        return;
    }
    // Naming the service makes Qt deliver only signals sent by the name's owner.
    listening_ = bus.connect(kLogin1, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
    // This affects the log only: listening_ keeps the result of the subscription above.
    if (bus.interface() && !bus.interface()->isServiceRegistered(kLogin1))
        SharedLoggers::app().notice("logind is not running; waking from sleep is noticed only by the timers themselves");
}

void LogindWakeSource::prepareForSleep(bool starting)
{
    if (!starting)
        center_.post(kWorkspaceDidWakeNotification);
}

} // namespace tavik
