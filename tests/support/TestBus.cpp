/*
 * Writes a configuration file, starts dbus-daemon on it and takes the address the daemon prints as
 * the sign that the bus is up. The mocks and the gdbus calls are processes of their own that get
 * this address through their environment, so neither is of use before the constructor has read it.
 * startMock() polls the bus through gdbus() until the mock has its name.
 */
#include "TestBus.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

namespace tavik::test {

namespace {

const char* kConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>%1</type>
  <listen>unix:path=%2</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
)";

} // namespace

TestBus::TestBus(Kind kind, const QString& folder) : kind_(kind)
{
    // Names the bus type in the configuration as well as both files, so one bus of each kind can
    // share a folder.
    const QString name = kind == Kind::Session ? QStringLiteral("session") : QStringLiteral("system");
    const QString socket = folder + u'/' + name + QStringLiteral(".sock");
    const QString config = folder + u'/' + name + QStringLiteral(".conf");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return;
    // The two-argument arg() fills both places in one pass, so a "%1" within the socket path stays
    // as it is.
    f.write(QString::fromUtf8(kConfig).arg(name, socket).toUtf8());
    f.close();
    daemon_ = std::make_unique<QProcess>();
    daemon_->setProcessChannelMode(QProcess::SeparateChannels);
    // With --nofork the daemon stays a direct child that terminate() reaches. The address comes on
    // standard output, which is kept apart from error messages.
    daemon_->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address=1")});
    if (!daemon_->waitForStarted(5000))
        return;
    QDeadlineTimer deadline(10000);
    while (!daemon_->canReadLine() && !deadline.hasExpired())
        daemon_->waitForReadyRead(100);
    // If nothing was printed, the address stays empty and isRunning() is false.
    address_ = QString::fromUtf8(daemon_->readLine()).trimmed();
}

TestBus::~TestBus()
{
    // Mocks are clients of the daemon, so they end first. Each has 3 seconds to leave by itself
    // before it is killed, and the last wait collects the killed process.
    for (auto& m : mocks_) {
        m->terminate();
        if (!m->waitForFinished(3000))
            m->kill();
        m->waitForFinished(1000);
    }
    if (daemon_) {
        daemon_->terminate();
        if (!daemon_->waitForFinished(3000))
            daemon_->kill();
        daemon_->waitForFinished(1000);
    }
}

QString TestBus::gdbus(const QStringList& arguments) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kind_ == Kind::Session ? QStringLiteral("DBUS_SESSION_BUS_ADDRESS") : QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
    p.setProcessEnvironment(env);
    QStringList args = arguments;
    // The bus option belongs right after the subcommand: "call -d name" becomes "call --session -d
    // name". Other subcommands pass unchanged.
    if (!args.isEmpty() && args.first() == u"call")
        args.insert(1, kind_ == Kind::Session ? QStringLiteral("--session") : QStringLiteral("--system"));
    p.start(QStringLiteral("gdbus"), args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool TestBus::startMock(const QString& templateName, const QString& busName, const QString& parameters)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kind_ == Kind::Session ? QStringLiteral("DBUS_SESSION_BUS_ADDRESS") : QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"), templateName};
    if (kind_ == Kind::Session)
        args << QStringLiteral("--session");
    else
        args << QStringLiteral("--system");
    if (!parameters.isEmpty())
        args << QStringLiteral("-p") << parameters;
    // Debian's python modules are seen only by Debian's python.
    p->start(QStringLiteral("/usr/bin/python3"), args);
    if (!p->waitForStarted(5000))
        return false;
    // Stored before the wait for its name, so the destructor also stops a mock that never got that
    // far.
    mocks_.push_back(std::move(p));
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        const QString owner = gdbus({QStringLiteral("call"), QStringLiteral("-d"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("-o"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("-m"), QStringLiteral("org.freedesktop.DBus.NameHasOwner"), busName});
        // The reply prints as "(true,)" or "(false,)". A failed call gives an empty text and
        // counts as not yet.
        if (owner.contains(u"true"))
            return true;
        QThread::msleep(20);
    }
    return false;
}

} // namespace tavik::test
