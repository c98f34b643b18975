#include "SignalSource.h"

#include "app/core/AppSettings.h"
#include "app/core/Log.h"
#include "app/core/UserDefaults.h"
#include "platform/ClockChangeSource.h"
#include "app/core/NotificationCenter.h"
#include "platform/LogindWakeSource.h"

#include <QApplication>

#include <csignal>

int main(int argc, char* argv[])
{
    // The launch arguments as given: Qt removes its own options from argv.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    if (qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN"))
        qputenv("QT_MESSAGE_PATTERN", "%{time yyyy-MM-dd hh:mm:ss.zzz} %{category} %{type}: %{message}");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavik"));
    QApplication::setOrganizationDomain(QStringLiteral("orvatesk.com"));
    QApplication::setDesktopFileName(QStringLiteral("com.orvatesk.tavik"));
    QApplication::setApplicationVersion(QStringLiteral(TAVIK_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    tavik::SignalSource signalSource({SIGTERM, SIGINT}, [](int) { QApplication::quit(); });
    tavik::LogindWakeSource wake(tavik::NotificationCenter::workspaceCenter());
    tavik::ClockChangeSource clockChange(tavik::NotificationCenter::defaultCenter());

    tavik::UserDefaults defaults(tavik::UserDefaults::standardPath(), arguments);
    tavik::AppSettings settings(defaults);

    tavik::SharedLoggers::app().notice("Launched");
    const int code = QApplication::exec();
    defaults.synchronize();
    return code;
}
