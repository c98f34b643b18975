/*
 * Builds the parts of the application, starts them in a fixed order and stops them again. Many
 * parts are made by an accessor on its first call and then kept, so the order of first use is also
 * the order of construction. startUp() connects them: the center comes first, then the notch host,
 * the modules that are started with the center, and last the status item, which is given the
 * modules' previews. Callbacks handed to other objects hold guarded pointers, since they may be
 * called after their target is gone.
 */
#include "AppDelegate.h"

#include "ExecutableWatcher.h"
#include "StatusItemController.h"
#include "activity/AbsentServices.h"
#include "activity/ActivityCenter.h"
#include "activity/ActivityModule.h"
#include "activity/Announcer.h"
#include "activityapi/ActivitySocketServer.h"
#include "activityapi/ExternalActivities.h"
#include "app/core/AppSettings.h"
#include "app/core/Log.h"
#include "app/core/UserDefaults.h"
#include "app/system/CalendarAccess.h"
#include "app/system/ClipboardAccess.h"
#include "app/system/PermissionAsker.h"
#include "app/system/PermissionCenter.h"
#include "app/system/X11ApplicationActivity.h"

namespace tavik {

// Builds what needs no center. The volume and audio output objects must exist before the first
// call of activities(), which dereferences both. The watcher is only created here; startUp()
// starts it.
AppDelegate::AppDelegate(UserDefaults& defaults, Scheduler& scheduler, Environment environment, QObject* parent)
    : QObject(parent), defaults_(defaults), scheduler_(scheduler), env_(std::move(environment))
{
    settings_ = std::make_unique<AppSettings>(defaults_);
    nowPlayingSource_ = std::make_unique<AbsentNowPlayingChain>();
    volume_ = std::make_unique<AbsentVolumeMonitor>();
    audioOutputs_ = std::make_unique<AbsentAudioOutputs>();
    audioOutputSource_ = std::make_unique<AbsentAudioOutputSource>();
    executableWatcher_ = std::make_unique<ExecutableWatcher>(env_.executablePath);
}

AppDelegate::~AppDelegate()
{
    ownedModules_.clear();
    // The status item and the notch read the center and the modules.
    statusItem_.reset();
    notchHost_.reset();
    // Built from the settings, the access objects and the application activity, so it goes while
    // all of them still exist.
    permissions_.reset();
}

ActivityCenter& AppDelegate::activities()
{
    if (!activities_) {
        // The service and the announcer come first because the center is handed both.
        nowPlaying_ = std::make_unique<AbsentNowPlayingService>();
        announcer_ = std::make_unique<LogAnnouncer>();
        activities_ = std::make_unique<ActivityCenter>(*nowPlaying_, *volume_, *audioOutputs_, scheduler_, *announcer_);
    }
    return *activities_;
}

const QList<ActivityModule*>& AppDelegate::modules()
{
    // An empty list also counts as built, so the choice below is made once and later calls return
    // the same list.
    if (!modules_) {
        // The fixed order of start, stop and previews: now playing, privacy indicator, volume
        // heads-up, Caps Lock heads-up, media keys, connected devices, battery, shelf, clipboard,
        // timer, calendar, transfers, Claude Code, keep-awake, external activities, updates.
        // Each subsystem adds its module in its place as it lands.
        if (env_.buildModules) {
            // These pointers are kept without ownership, so whoever supplies them must keep the
            // modules alive while the delegate uses them. The function must not call modules()
            // itself: the list is still unset during the call, so that would recurse.
            modules_ = env_.buildModules(*this);
        } else {
            ownedModules_.push_back(std::make_unique<ExternalActivities>(
                std::make_unique<ActivitySocketServer>(ActivitySocketServer::defaultPath(), kExternalActivityClients),
                kExternalActivityTTL, scheduler_));
            // Extra modules come after the built-in one when modules start, stop and list their
            // previews.
            if (env_.extraModules)
                for (auto& m : env_.extraModules())
                    ownedModules_.push_back(std::move(m));
            modules_ = QList<ActivityModule*>{};
            for (const auto& m : ownedModules_)
                modules_->append(m.get());
        }
    }
    return *modules_;
}

// Nothing here replaces the object later, so a reference handed out, such as the one given to the
// status item, keeps naming the same object.
KeepAwakeControl& AppDelegate::keepAwake()
{
    if (!keepAwake_)
        keepAwake_ = std::make_unique<AbsentKeepAwake>();
    return *keepAwake_;
}

AppUpdaterControl& AppDelegate::updater()
{
    if (!updater_)
        updater_ = std::make_unique<AbsentUpdater>();
    return *updater_;
}

SettingsWindow& AppDelegate::settingsWindow()
{
    if (!settingsWindow_)
        settingsWindow_ = std::make_unique<AbsentSettingsWindow>();
    return *settingsWindow_;
}

OnboardingControl& AppDelegate::onboarding()
{
    if (!onboarding_)
        onboarding_ = std::make_unique<AbsentOnboarding>();
    return *onboarding_;
}

ClaudeSessionsState& AppDelegate::claudeSessions()
{
    if (!claudeSessions_)
        claudeSessions_ = std::make_unique<AbsentClaudeSessions>();
    return *claudeSessions_;
}

PermissionCenter& AppDelegate::permissions()
{
    if (!permissions_) {
        // The calendar and clipboard modules land later; until then their access is absent.
        calendarAccess_ = std::make_unique<AbsentCalendarAccess>();
        clipboardAccess_ = std::make_unique<AbsentClipboardAccess>();
        applications_ = std::make_unique<X11ApplicationActivity>();
        permissions_ = std::make_unique<PermissionCenter>(*settings_, *calendarAccess_, *clipboardAccess_, defaults_,
            PermissionAsker::system(), *applications_, scheduler_);
    }
    return *permissions_;
}

// Runs the launch steps in order. Either of the first two can end the launch before the watcher,
// the center or a module is started; a true result from moveToApplications is such an end.
void AppDelegate::startUp()
{
    // 1. Under a test host nothing starts.
    for (const QString& entry : env_.processEnvironment)
        if (entry.startsWith(u"XCTestConfigurationFilePath="))
            return;
    // 2.
    if (env_.moveToApplications && env_.moveToApplications(defaults_))
        return;
    // 3. From here on SIGTERM is an orderly quit.
    handlesTermination_ = true;
    // 4.
    executableWatcher_->start([self = QPointer(this)] {
        SharedLoggers::app().notice("The app's executable was replaced or deleted; quitting");
        if (self && self->env_.quit)
            self->env_.quit();
    });
    // 5., 6.
    ActivityCenter& center = activities();
    // The host is optional, so code that uses it later has to test for null, as
    // toggleNotchUnderPointer() and isUserBusy() do.
    if (env_.makeNotchHost)
        notchHost_ = env_.makeNotchHost(*settings_, center, [self = QPointer(this)] {
            if (self)
                self->openSettings(std::nullopt);
        });
    // 7.
    nowPlayingSource_->setForceFallback(settings_->forceNowPlayingFallback());
    // 8.
    for (ActivityModule* module : modules())
        module->start(center);
    // 9.
    audioOutputSource_->setOnChange([outputs = QPointer<AbstractAudioOutputs>(audioOutputs_.get())] {
        if (outputs)
            outputs->refresh();
    });
    // The handler is already in place, so a change reported from here on leads to a refresh. The
    // direct refresh() that follows does not wait for such a report.
    audioOutputSource_->start();
    audioOutputs_->refresh();
    // 10. The chain acts only on a real change of the flag.
    connect(settings_.get(), &AppSettings::settingsDidChange, this,
        [this] { nowPlayingSource_->setForceFallback(settings_->forceNowPlayingFallback()); });
    // 11.
    updater().start();
    // 12., 13.
    const QList<ActivityPreview> previews = collectPreviews();
    // With the delegate gone, the callbacks below do nothing, and the question whether onboarding
    // has a window is answered with false.
    const QPointer<AppDelegate> self(this);
    StatusItemController::Callbacks callbacks{
        [self] {
            if (self)
                self->toggleNotchUnderPointer();
        },
        [self] {
            if (self)
                self->openSettings(std::nullopt);
        },
        [self] {
            if (self)
                self->restartOnboarding();
        },
        [self] { return self && self->onboarding().hasWindow(); },
        [self] {
            if (self)
                self->onboarding().show(std::nullopt);
        },
        [self] {
            if (self && self->env_.quit)
                self->env_.quit();
        },
    };
    // The list holds the previews as they were once the modules had started; applyLaunchSwitches()
    // collects its own afresh. The updater passed here was started in step 11.
    statusItem_ = std::make_unique<StatusItemController>(std::move(callbacks), previews, keepAwake(), updater(), env_.statusSymbol);
    // 14.
    applyLaunchSwitches();
    // 15.
    SharedLoggers::app().info("Launched");
}

// Keeps the order of the modules, so if two previews share a title, RunPreview picks the one from
// the earlier module.
QList<ActivityPreview> AppDelegate::collectPreviews()
{
    QList<ActivityPreview> previews;
    for (ActivityModule* module : modules())
        previews += module->previews();
    return previews;
}

// The switches up to ResetOnboarding are independent and can all apply in one launch. The
// onboarding ones after it exclude each other: a valid step wins over the What's New request, and
// the normal launch check runs only when neither applies.
void AppDelegate::applyLaunchSwitches()
{
    if (const auto title = defaults_.stringForKey(QStringLiteral("RunPreview"))) {
        for (const ActivityPreview& preview : collectPreviews()) {
            if (preview.title == *title) {
                if (preview.show)
                    preview.show();
                // The title alone decides: a match without a show function still ends the search.
                break;
            }
        }
    }
    if (defaults_.boolForKey(QStringLiteral("OpenOnLaunch")))
        toggleNotchUnderPointer();
    if (const auto pane = defaults_.stringForKey(QStringLiteral("OpenSettings"))) {
        // A name that matches no pane opens nothing.
        if (const auto p = fromString<SettingsPane>(*pane))
            openSettings(*p);
    }
    if (defaults_.boolForKey(QStringLiteral("CheckForUpdatesNow")))
        updater().checkForUpdatesInBackground();
    // Done ahead of the onboarding calls below, so they start with the progress already reset.
    if (defaults_.boolForKey(QStringLiteral("ResetOnboarding")))
        resetOnboardingProgress(defaults_);
    if (const auto step = onboardingStep(defaults_.stringForKey(QStringLiteral("ShowOnboardingStep")).value_or(QString()))) {
        onboarding().show(*step);
        return;
    }
    // The presence of the key is enough. A value with no text form is parsed as an empty string,
    // and What's New is still shown.
    if (const QVariant whatsNew = defaults_.object(QStringLiteral("ShowOnboardingWhatsNew")); whatsNew.isValid()) {
        onboarding().showWhatsNew(parseWhatsNewFeatures(UserDefaults::toText(whatsNew).value_or(QString())));
        return;
    }
    onboarding().checkAtLaunch();
}

// Meant to follow a completed startUp(): activities() and modules() create what does not exist
// yet, so without one this would build modules just to stop them. A pending undo offer is finished
// first, while the modules are still running.
void AppDelegate::shutDown()
{
    // A change that could still have been undone becomes final.
    if (auto offer = activities().undo()->takeOffer(); offer && offer->finish)
        offer->finish();
    // Modules stop in the order they were started, not in reverse.
    for (ActivityModule* module : modules())
        module->stop();
    audioOutputSource_->stop();
}

// Does nothing unless onboarding already has a window.
void AppDelegate::reopen()
{
    if (onboarding().hasWindow())
        onboarding().show(std::nullopt);
}

// The first reason found settles the answer. A missing notch host or mouse query counts as not
// busy, and the later checks create their objects if this is the first use.
bool AppDelegate::isUserBusy()
{
    if (notchHost_ && notchHost_->isAnyNotchOpen())
        return true;
    if (env_.mouseButtonsHeld && env_.mouseButtonsHeld())
        return true;
    if (claudeSessions().anySessionNeedsInput())
        return true;
    if (keepAwake().isOn())
        return true;
    return onboarding().hasWindow();
}

void AppDelegate::openSettings(std::optional<SettingsPane> pane) { settingsWindow().show(pane); }

void AppDelegate::toggleNotchUnderPointer()
{
    if (notchHost_)
        notchHost_->toggleNotchUnderPointer();
}

void AppDelegate::restartOnboarding()
{
    // Reset before showing, so onboarding opens on cleared progress.
    resetOnboardingProgress(defaults_);
    onboarding().show(std::nullopt);
}

} // namespace tavik
