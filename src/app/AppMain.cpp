/*
 * Assembles the running app: it blocks SIGTERM, creates the Qt application, checks for another
 * running copy, hands the platform services to the delegate through its environment, and runs the
 * event loop. Locals are built in dependency order and destroyed in reverse, so the delegate goes
 * first and the objects its callbacks capture by reference outlive it. The termination and reopen
 * handlers exist before the delegate does and reach it through one shared pointer, which is null
 * until the delegate is built and again once the loop ends.
 */
#include "AppMain.h"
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

namespace tavik {

int runApp(int argc, char* argv[], ExtraModules extraModules)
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

    // Set before QApplication exists, so that messages from its construction have this form too. A
    // pattern already in the environment wins; an empty one counts as unset.
    if (qEnvironmentVariableIsEmpty("QT_MESSAGE_PATTERN"))
        qputenv("QT_MESSAGE_PATTERN", "%{time yyyy-MM-dd hh:mm:ss.zzz} %{category} %{type}: %{message}");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavik"));
    QApplication::setOrganizationDomain(QStringLiteral("orvatesk.com"));
    QApplication::setDesktopFileName(QStringLiteral("com.orvatesk.tavik"));
    QApplication::setApplicationVersion(QStringLiteral(TAVIK_VERSION));
    // The app must live on with no window open; by default Qt would quit when the last one closes.
    QApplication::setQuitOnLastWindowClosed(false);

    AppDelegate* delegate = nullptr;
    SignalSource termination({SIGTERM}, [&delegate](int) {
        if (delegate && delegate->handlesTermination()) {
            QApplication::quit();
            return;
        }
        // Not yet an orderly quit: SIGTERM keeps its default effect.
        signal(SIGTERM, SIG_DFL);
        // Reading the descriptor has used up the signal, so it is raised again. It must be
        // unblocked in this thread first, or the raised signal would stay pending and the process
        // would run on.
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTERM);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        raise(SIGTERM);
    });

    const QString supportFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tavik");
    SingleInstance instance(supportFolder, [&delegate] {
        if (delegate)
            delegate->reopen();
    });
    // Only Second leaves here, before the services below are built. Unchecked, the role without a
    // session bus, starts up like First.
    if (instance.role() == SingleInstance::Role::Second)
        return 0;

    LogindWakeSource wake(NotificationCenter::workspaceCenter());
    ClockChangeSource clockChange(NotificationCenter::defaultCenter());
    TimerScheduler scheduler;
    UserDefaults defaults(UserDefaults::standardPath(), arguments);

    DesktopAccessibilitySettings accessibility(AccessibilityPreferences::shared());
    accessibility.start();
    // The notch windows' desktop outlives the manager that the delegate builds over it.
    NotchDesktop desktop(defaults);
    // Declared after the desktop because it holds a reference to the desktop's engine and so must
    // be destroyed before it.
    NotchPanelDecorator decorator(desktop.engine());

    AppDelegate::Environment env;
    env.makeNotchHost = [&desktop, &decorator, &scheduler](AppSettings& settings, ActivityCenter& center,
                            std::function<void()> openSettings) -> std::unique_ptr<NotchHost> {
        auto services = desktop.managerServices(scheduler, HapticPerformer::none());
        // The hook has to be in place before the services are moved into the manager, which takes
        // them at construction.
        services.window.decoratePanel = [&decorator](QQuickWindow& panel, QQuickItem* root) { decorator.decorate(panel, root); };
        auto manager = std::make_unique<NotchManager>(settings, center, std::move(openSettings), std::move(services));
        manager->start();
        return std::make_unique<NotchManagerHost>(std::move(manager));
    };
    env.statusSymbol = [](int size, const QColor& color) {
        return SymbolImageProvider::render(QStringLiteral("rectangle.topthird.inset.filled"), color, size);
    };
    env.mouseButtonsHeld = [&desktop] { return desktop.pointer().buttonsHeld(); };
    env.processEnvironment = QProcessEnvironment::systemEnvironment().toStringList();
    env.executablePath = ExecutableWatcher::runningExecutable();
    env.quit = [] { QApplication::quit(); };
    env.moveToApplications = [](UserDefaults& d) { return MoveToApplications::offerIfNeeded(d); };
    env.extraModules = std::move(extraModules);
    AppDelegate appDelegate(defaults, scheduler, env);
    delegate = &appDelegate;
    // Connected before start-up, so that the modules are shut down when the loop ends, whichever
    // way the quit was asked for.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &appDelegate, &AppDelegate::shutDown);

    appDelegate.startUp();
    const int code = QApplication::exec();
    // The signal and reopen handlers outlive the delegate; with the pointer cleared they no longer
    // reach it while the locals are destroyed.
    delegate = nullptr;
    // By now aboutToQuit has run shutDown, so defaults changed during shutdown come before this
    // call.
    defaults.synchronize();
    return code;
}

} // namespace tavik
