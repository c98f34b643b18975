/*
 * Uses ownership of a session-bus name to decide which copy runs. The constructor settles the
 * role: the copy that gets the name serves Reopen calls, and a later one sends such a call and
 * reports Second.
 */
#include "SingleInstance.h"

#include "app/core/Log.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace tavik {

namespace {
const QString kPath = QStringLiteral("/com/orvatesk/tavik/Instance");
// Must match the D-Bus Interface class info in the header, under which the slot is exported.
const QString kInterface = QStringLiteral("com.orvatesk.tavik.Instance");
} // namespace

QString SingleInstance::busName(const QString& supportFolder)
{
    // Hashing gives 16 hex digits whatever characters the path holds. The "f" before them is
    // needed because no element of a bus name may start with a digit.
    const QByteArray hash = QCryptographicHash::hash(supportFolder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("com.orvatesk.tavik.Instance.f") + QString::fromLatin1(hash);
}

SingleInstance::SingleInstance(const QString& supportFolder, std::function<void()> onReopen, QObject* parent)
    : QObject(parent), onReopen_(std::move(onReopen)), name_(busName(supportFolder))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) {
        SharedLoggers::app().notice("No session bus; not checking for another running copy");
        return;
    }
    // Exported before the name is claimed, so that a copy finding the name taken also finds the
    // object.
    bus.registerObject(kPath, this, QDBusConnection::ExportScriptableSlots);
    // Without DontQueueService a later copy could wait in line for the name and inherit it when
    // the first quits.
    const auto reply = bus.interface()->registerService(name_, QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        role_ = Role::First;
        return;
    }
    bus.unregisterObject(kPath);
    role_ = Role::Second;
    const QDBusMessage call = QDBusMessage::createMethodCall(name_, kPath, kInterface, QStringLiteral("Reopen"));
    // Waits up to five seconds for the reply, whose content is not used: the role stays Second
    // either way.
    bus.call(call, QDBus::Block, 5000);
    SharedLoggers::app().notice("Tavik is already running; asked it to reopen");
}

SingleInstance::~SingleInstance()
{
    if (role_ == Role::First) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(kPath);
        bus.unregisterService(name_);
    }
}

void SingleInstance::Reopen()
{
    if (onReopen_)
        onReopen_();
}

} // namespace tavik
