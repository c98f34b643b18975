#include "AppDelegate.h"
#include "NotchManagerHost.h"
#include "NotchPanelDecorator.h"
#include "ExecutableWatcher.h"
#include "SignalSource.h"
#include "SingleInstance.h"

#include "app/core/Log.h"
#include "app/core/NotificationCenter.h"
#include "app/core/TimerScheduler.h"
#include "app/core/UserDefaults.h"
#include "app/system/MoveToApplications.h"
#include "platform/ClockChangeSource.h"
#include "notch/Haptics.h"
#include "notch/NotchDesktop.h"
#include "platform/PointerQuery.h"
#include "notch/style/AccessibilityPreferences.h"
#include "notch/style/DesktopAccessibilitySettings.h"
#include "notch/style/SymbolImageProvider.h"
#include "platform/LogindWakeSource.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <csignal>

int main(int argc, char* argv[])
{
    // Before any thread starts, so that no thread takes SIGTERM: the main loop reads it.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, nullptr);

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

    tavik::AppDelegate* delegate = nullptr;
    tavik::SignalSource termination({SIGTERM}, [&delegate](int) {
        if (delegate && delegate->handlesTermination()) {
            QApplication::quit();
            return;
        }
        // Not yet an orderly quit: SIGTERM keeps its default effect.
        signal(SIGTERM, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        raise(SIGTERM);
    });

    const QString supportFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tavik");
    tavik::SingleInstance instance(supportFolder, [&delegate] {
        if (delegate)
            delegate->reopen();
    });
    if (instance.role() == tavik::SingleInstance::Role::Second)
        return 0;

    tavik::LogindWakeSource wake(tavik::NotificationCenter::workspaceCenter());
    tavik::ClockChangeSource clockChange(tavik::NotificationCenter::defaultCenter());
    tavik::TimerScheduler scheduler;
    tavik::UserDefaults defaults(tavik::UserDefaults::standardPath(), arguments);

    tavik::DesktopAccessibilitySettings accessibility(tavik::AccessibilityPreferences::shared());
    accessibility.start();
    // The notch windows' desktop outlives the manager that the delegate builds over it.
    tavik::NotchDesktop desktop(defaults);
    tavik::NotchPanelDecorator decorator(desktop.engine());

    tavik::AppDelegate::Environment env;
    env.makeNotchHost = [&desktop, &decorator, &scheduler](tavik::AppSettings& settings, tavik::ActivityCenter& center,
                            std::function<void()> openSettings) -> std::unique_ptr<tavik::NotchHost> {
        auto services = desktop.managerServices(scheduler, tavik::HapticPerformer::none());
        services.window.decoratePanel = [&decorator](QQuickWindow& panel, QQuickItem* root) { decorator.decorate(panel, root); };
        auto manager = std::make_unique<tavik::NotchManager>(settings, center, std::move(openSettings), std::move(services));
        manager->start();
        return std::make_unique<tavik::NotchManagerHost>(std::move(manager));
    };
    env.statusSymbol = [](int size, const QColor& color) {
        return tavik::SymbolImageProvider::render(QStringLiteral("rectangle.topthird.inset.filled"), color, size);
    };
    env.mouseButtonsHeld = [&desktop] { return desktop.pointer().buttonsHeld(); };
    env.processEnvironment = QProcessEnvironment::systemEnvironment().toStringList();
    env.executablePath = tavik::ExecutableWatcher::runningExecutable();
    env.quit = [] { QApplication::quit(); };
    env.moveToApplications = [](tavik::UserDefaults& d) { return tavik::MoveToApplications::offerIfNeeded(d); };
    tavik::AppDelegate appDelegate(defaults, scheduler, env);
    delegate = &appDelegate;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &appDelegate, &tavik::AppDelegate::shutDown);

    appDelegate.startUp();
    const int code = QApplication::exec();
    delegate = nullptr;
    defaults.synchronize();
    return code;
}
