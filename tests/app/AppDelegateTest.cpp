/*
 * Runs AppDelegate against fakes and checks start-up, launch switches, shutdown, the busy state
 * and the status menu. Modules, onboarding, the settings window and quitting write to one shared
 * Journal, so a test can compare the order of calls across all of them as a single list; the other
 * fakes keep flags and counters. Harness builds the delegate, gives it ownership of the service
 * fakes and keeps raw pointers through which tests set their state. Most tests call startUp()
 * first and clear the journal when only later calls matter.
 */
#include "activity/ActivityCenter.h"
#include "activity/ActivityModule.h"
#include "app/AppDelegate.h"
#include "app/StatusItemController.h"
#include "app/core/AppSettings.h"
#include "app/core/Log.h"
#include "app/core/UserDefaults.h"

#include "ManualScheduler.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

using namespace tavik;

namespace {

// Records the order of everything the delegate does to modules and services.
struct Journal {
    QStringList entries;
};

class RecordingModule final : public QObject, public ActivityModule {
public:
    // The journal is held by reference and belongs to the Harness, which therefore has to outlive
    // the module.
    RecordingModule(Journal& j, QString name, QList<ActivityPreview> previews = {})
        : journal_(j), name_(std::move(name)), previews_(std::move(previews)) {}
    void start(ActivityCenter&) override { journal_.entries << QStringLiteral("start ") + name_; }
    void stop() override { journal_.entries << QStringLiteral("stop ") + name_; }
    QList<ActivityPreview> previews() const override { return previews_; }

private:
    Journal& journal_;
    QString name_;
    QList<ActivityPreview> previews_;
};

class FakeNotchHost final : public NotchHost {
public:
    bool open = false;
    int toggles = 0;
    bool isAnyNotchOpen() const override { return open; }
    // Toggling also flips the open state, so after one toggle the fake reports an open notch, as a
    // real one would.
    void toggleNotchUnderPointer() override
    {
        ++toggles;
        open = !open;
    }
};

class FakeOnboarding final : public OnboardingControl {
public:
    Journal& journal;
    bool window = false;
    explicit FakeOnboarding(Journal& j) : journal(j) {}
    bool hasWindow() const override { return window; }
    // "-" records a call without a step, which keeps it apart from a call with an empty one.
    void show(std::optional<QString> step) override { journal.entries << QStringLiteral("onboarding ") + step.value_or(QStringLiteral("-")); }
    void showWhatsNew(const QList<OnboardingFeature>& features) override
    {
        QStringList names;
        for (auto f : features)
            names << toString(f);
        // An empty list leaves "whatsNew " with its trailing space, and LaunchSwitches expects
        // exactly that.
        journal.entries << QStringLiteral("whatsNew ") + names.join(u',');
    }
    void checkAtLaunch() override { journal.entries << QStringLiteral("checkAtLaunch"); }
};

class FakeSettingsWindow final : public SettingsWindow {
public:
    Journal& journal;
    explicit FakeSettingsWindow(Journal& j) : journal(j) {}
    void show(std::optional<SettingsPane> pane) override { journal.entries << QStringLiteral("settings ") + (pane ? toString(*pane) : QStringLiteral("-")); }
};

class FakeKeepAwake final : public KeepAwakeControl {
public:
    bool on = false;
    bool isOn() const override { return on; }
    // The ticks are a snapshot of the state at the moment of the call, so a menu has to ask again
    // to show a change made by one of its own rows.
    QList<NotchMenuItem> menu(bool) override
    {
        return {NotchMenuItem{QStringLiteral("Indefinitely"), on, {}, [this] { on = true; }}, NotchMenuItem{QStringLiteral("Turn Off"), false, {}, [this] { on = false; }}};
    }
};

class FakeUpdater final : public AppUpdaterControl {
public:
    std::optional<QString> version;
    int checks = 0;
    int backgroundChecks = 0;
    void start() override {}
    std::optional<QString> available() const override { return version; }
    void checkForUpdates() override { ++checks; }
    void checkForUpdatesInBackground() override { ++backgroundChecks; }
    // The version is stored before the signal goes out because listeners read it back through
    // available().
    void setVersion(std::optional<QString> v)
    {
        version = std::move(v);
        Q_EMIT availableChanged();
    }
};

struct Harness {
    explicit Harness(QStringList arguments = {}, QStringList environment = {})
    {
        // The list has the layout of argv, with the program name first and the switches after it.
        arguments.prepend(QStringLiteral("tavik"));
        defaults = std::make_unique<UserDefaults>(QString{}, arguments);
        AppDelegate::Environment env;
        env.processEnvironment = environment;
        // This callback and those below capture the Harness itself, so it must stay at the address
        // where it was built.
        env.mouseButtonsHeld = [this] { return buttons; };
        // The pointer stays null until the delegate asks for a host, and one test relies on that
        // to show that none was made. The delegate owns the host, so the pointer is good only
        // while the delegate lives.
        env.makeNotchHost = [this](AppSettings&, ActivityCenter&, std::function<void()>) {
            auto h = std::make_unique<FakeNotchHost>();
            notch = h.get();
            return h;
        };
        // The Harness keeps ownership of the modules and the delegate gets plain pointers. Both
        // previews are titled "Same" on purpose, so that a lookup by title has two candidates and
        // a lookup by index can still tell them apart.
        env.buildModules = [this](AppDelegate&) {
            QList<ActivityModule*> list;
            for (const char* name : {"first", "second"})
                modules.push_back(std::make_unique<RecordingModule>(journal, QString::fromLatin1(name),
                    QList<ActivityPreview>{{QStringLiteral("Same"), [this, name] { journal.entries << QStringLiteral("preview ") + QString::fromLatin1(name); }}}));
            for (auto& m : modules)
                list << m.get();
            journal.entries << QStringLiteral("modules built");
            return list;
        };
        env.quit = [this] { journal.entries << QStringLiteral("quit"); };
        delegate = std::make_unique<AppDelegate>(*defaults, scheduler, env);
        auto ob = std::make_unique<FakeOnboarding>(journal);
        // The raw pointer is taken before the move, which leaves the unique_ptr empty. The same
        // order is used for the other fakes below.
        onboarding = ob.get();
        delegate->setOnboarding(std::move(ob));
        delegate->setSettingsWindow(std::make_unique<FakeSettingsWindow>(journal));
        auto ka = std::make_unique<FakeKeepAwake>();
        keepAwake = ka.get();
        delegate->setKeepAwake(std::move(ka));
        auto up = std::make_unique<FakeUpdater>();
        updater = up.get();
        delegate->setUpdater(std::move(up));
    }

    test::ManualScheduler scheduler;
    std::unique_ptr<UserDefaults> defaults;
    Journal journal;
    std::vector<std::unique_ptr<RecordingModule>> modules;
    FakeNotchHost* notch = nullptr;
    FakeOnboarding* onboarding = nullptr;
    FakeKeepAwake* keepAwake = nullptr;
    FakeUpdater* updater = nullptr;
    bool buttons = false;
    // Declared last so that it is destroyed first, while the modules, journal, defaults and
    // scheduler it was given still exist.
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

TEST(AppDelegate, StartUpRunsInOrderAndEndsWithLaunched)
{
    LogCapture capture;
    Harness h;
    h.delegate->startUp();
    // The modules are started in list order, and onboarding is checked only after all of them are
    // running.
    EXPECT_EQ(h.journal.entries, (QStringList{QStringLiteral("modules built"), QStringLiteral("start first"),
                                     QStringLiteral("start second"), QStringLiteral("checkAtLaunch")}));
    EXPECT_EQ(capture.messages(QStringLiteral("app")).last(), u"Launched");
    EXPECT_TRUE(h.delegate->handlesTermination());
    ASSERT_NE(h.delegate->statusItem(), nullptr);
}

TEST(AppDelegate, UnderATestHostNothingStartsButQuittingStopsEveryModule)
{
    LogCapture capture;
    // Environment entries have the form NAME=VALUE. This one makes start-up stop before it builds
    // anything.
    Harness h({}, {QStringLiteral("XCTestConfigurationFilePath=/x")});
    h.delegate->startUp();
    EXPECT_TRUE(h.journal.entries.isEmpty());
    EXPECT_EQ(h.delegate->statusItem(), nullptr);
    EXPECT_EQ(h.notch, nullptr);
    EXPECT_FALSE(h.delegate->handlesTermination());
    h.delegate->shutDown();
    // The modules are built only now, when shutdown first needs the list. They are stopped
    // although none was started, so stop() has to cope with that.
    EXPECT_EQ(h.journal.entries, (QStringList{QStringLiteral("modules built"), QStringLiteral("stop first"), QStringLiteral("stop second")}));
    EXPECT_FALSE(capture.contains(QStringLiteral("Launched")));
}

TEST(AppDelegate, ShutDownFinishesThePendingUndoOfferFirst)
{
    Harness h;
    h.delegate->startUp();
    h.journal.entries.clear();
    // The first callback takes the action back and the second makes it final.
    h.delegate->activities().undo()->makeOffer(QStringLiteral("Shelf cleared"), QStringLiteral("shelf"),
        [&] { h.journal.entries << QStringLiteral("undo"); }, [&] { h.journal.entries << QStringLiteral("finish"); });
    h.delegate->shutDown();
    // Quitting counts as not undoing: the offer is finished, its undo never runs, and this happens
    // before the first module stops.
    EXPECT_EQ(h.journal.entries, (QStringList{QStringLiteral("finish"), QStringLiteral("stop first"), QStringLiteral("stop second")}));
}

TEST(AppDelegate, LaunchSwitches)
{
    struct Case {
        QStringList arguments;
        QStringList expected; // journal after start-up, without the module lines
        int toggles = 0;
    };
    // Values are case-sensitive, so "General" and "Welcome" are ignored. A preview title shared by
    // two modules runs the first. A valid onboarding step wins over the what's-new list, an
    // unknown one falls through to it, and showing either replaces the launch check. List entries
    // are trimmed, and empty or unknown ones dropped, but repeats stay: "
    // timer,,Shelf,\tclaudeCode ,timer" gives timer, claudeCode, timer. An empty list still opens
    // the page.
    const std::vector<Case> cases{
        {{QStringLiteral("-OpenSettings"), QStringLiteral("general")}, {QStringLiteral("settings general"), QStringLiteral("checkAtLaunch")}},
        {{QStringLiteral("-OpenSettings"), QStringLiteral("General")}, {QStringLiteral("checkAtLaunch")}},
        {{QStringLiteral("-RunPreview"), QStringLiteral("Same")}, {QStringLiteral("preview first"), QStringLiteral("checkAtLaunch")}},
        {{QStringLiteral("-RunPreview"), QStringLiteral("Nobody")}, {QStringLiteral("checkAtLaunch")}},
        {{QStringLiteral("-OpenOnLaunch"), QStringLiteral("YES")}, {QStringLiteral("checkAtLaunch")}, 1},
        {{QStringLiteral("-ShowOnboardingStep"), QStringLiteral("permission.accessibility"), QStringLiteral("-ShowOnboardingWhatsNew"), QStringLiteral("timer")},
            {QStringLiteral("onboarding permission.accessibility")}},
        {{QStringLiteral("-ShowOnboardingStep"), QStringLiteral("permission.camera"), QStringLiteral("-ShowOnboardingWhatsNew"), QStringLiteral(" timer,,Shelf,\tclaudeCode ,timer")},
            {QStringLiteral("whatsNew timer,claudeCode,timer")}},
        {{QStringLiteral("-ShowOnboardingWhatsNew"), QString()}, {QStringLiteral("whatsNew ")}},
        {{QStringLiteral("-ShowOnboardingStep"), QStringLiteral("Welcome")}, {QStringLiteral("checkAtLaunch")}},
    };
    for (const Case& c : cases) {
        // Each case gets a new Harness, so journal entries, toggles and defaults cannot carry over
        // from the case before.
        Harness h(c.arguments);
        h.delegate->startUp();
        QStringList seen = h.journal.entries;
        // Every case starts the same two modules, so their lines are removed and only the effect
        // of the switches is compared.
        seen.removeIf([](const QString& e) { return e.startsWith(u"start ") || e == u"modules built"; });
        EXPECT_EQ(seen, c.expected) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(h.notch->toggles, c.toggles) << c.arguments.join(u' ').toStdString();
    }
}

TEST(AppDelegate, ResetOnboardingRemovesTheProgressBeforeTheCheck)
{
    Harness h({QStringLiteral("-ResetOnboarding"), QStringLiteral("YES"), QStringLiteral("-CheckForUpdatesNow"), QStringLiteral("true")});
    for (const char* key : {"OnboardingVersion", "OnboardingStep", "OnboardingWaiting", "OnboardingOffered", "SettingsVersion"})
        h.defaults->setInteger(QString::fromLatin1(key), 3);
    h.delegate->startUp();
    // The four onboarding keys are gone and the settings version survives. The exact comparison
    // also shows that start-up stored no other key and that the launch switches are not part of
    // the persistent domain.
    EXPECT_EQ(h.defaults->persistentDomain().keys(), QStringList{QStringLiteral("SettingsVersion")});
    // The switch runs the background check, not the one behind the menu row. "YES" and "true" are
    // both accepted as on.
    EXPECT_EQ(h.updater->backgroundChecks, 1);
}

// Each condition is switched on alone and cleared before the next, which shows that any one of
// them is enough to count as busy.
TEST(AppDelegate, BusyTest)
{
    Harness h;
    h.delegate->startUp();
    EXPECT_FALSE(h.delegate->isUserBusy());
    h.buttons = true;
    EXPECT_TRUE(h.delegate->isUserBusy());
    h.buttons = false;
    h.notch->open = true;
    EXPECT_TRUE(h.delegate->isUserBusy());
    h.notch->open = false;
    h.keepAwake->on = true;
    EXPECT_TRUE(h.delegate->isUserBusy());
    h.keepAwake->on = false;
    h.onboarding->window = true;
    EXPECT_TRUE(h.delegate->isUserBusy());
}

TEST(AppDelegate, ReopenBringsOnboardingForwardOnlyWhenOpen)
{
    Harness h;
    h.delegate->startUp();
    h.journal.entries.clear();
    // With no onboarding window open, reopening must not create one.
    h.delegate->reopen();
    EXPECT_TRUE(h.journal.entries.isEmpty());
    h.onboarding->window = true;
    h.delegate->reopen();
    EXPECT_EQ(h.journal.entries, QStringList{QStringLiteral("onboarding -")});
}

TEST(StatusItem, MenuRowsTitlesAndShortcuts)
{
    Harness h;
    h.delegate->startUp();
    StatusItemController* item = h.delegate->statusItem();
    QMenu* menu = item->menu();
    // Lists what a user would see: hidden actions are skipped and a shortcut is appended to its
    // title.
    const auto rows = [&] {
        QStringList out;
        for (QAction* a : menu->actions())
            if (a->isVisible())
                out << (a->isSeparator() ? QStringLiteral("---") : a->text() + (a->shortcut().isEmpty() ? QString() : u' ' + a->shortcut().toString()));
        return out;
    };
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Toggle Notch"), QStringLiteral("Keep Awake"), QStringLiteral("---"),
                          QStringLiteral("Check for Updates…"), QStringLiteral("Settings… Ctrl+,"), QStringLiteral("---"), QStringLiteral("Quit Tavik Ctrl+Q")}));
    // Seven rows are visible. The other two, the setup row and its separator, already exist at the
    // top but are hidden, so positions in actions() stay fixed while positions in rows() shift.
    EXPECT_EQ(menu->actions().size(), 9);

    h.onboarding->window = true;
    // The fake's flag sends no signal, so the menu learns of the window when it is about to open;
    // the test emits that signal instead of showing a menu.
    Q_EMIT menu->aboutToShow();
    EXPECT_EQ(rows().mid(0, 3), (QStringList{QStringLiteral("Continue Setup"), QStringLiteral("---"), QStringLiteral("Toggle Notch")}));

    // The update title and the dot follow the updater without the menu opening.
    h.updater->setVersion(QStringLiteral("2.3"));
    // The two setup rows are visible now, which moves Keep Awake from index 1 to index 3.
    EXPECT_EQ(rows()[3], u"Keep Awake");
    EXPECT_TRUE(rows().contains(QStringLiteral("Update to Tavik 2.3…")));
    EXPECT_TRUE(item->showsUpdateDot());
    h.updater->setVersion(std::nullopt);
    EXPECT_FALSE(item->showsUpdateDot());
    EXPECT_TRUE(rows().contains(QStringLiteral("Check for Updates…")));

    // Keep Awake: ticked while on, its submenu rebuilt from the module at every opening.
    QAction* keepAwake = menu->actions()[3];
    EXPECT_FALSE(keepAwake->isChecked());
    QMenu* sub = item->keepAwakeMenu();
    Q_EMIT sub->aboutToShow();
    ASSERT_EQ(sub->actions().size(), 2);
    // Triggering the row only switches the fake on. The ticks follow at the next opening, and the
    // row is fetched again afterwards because the rebuild may have replaced the action.
    sub->actions()[0]->trigger();
    Q_EMIT keepAwake->menu()->aboutToShow();
    EXPECT_TRUE(keepAwake->isChecked());
    EXPECT_TRUE(sub->actions()[0]->isChecked());

    // Rows call the delegate.
    h.journal.entries.clear();
    // The update was withdrawn above, so its row starts with "Check" again. Action texts do not
    // include the shortcut that rows() appends.
    for (QAction* a : menu->actions())
        if (a->text() == u"Toggle Notch" || a->text() == u"Settings…" || a->text() == u"Quit Tavik" || a->text().startsWith(u"Check"))
            a->trigger();
    EXPECT_EQ(h.notch->toggles, 1);
    EXPECT_EQ(h.updater->checks, 1);
    // The toggle and the update check are counted by their fakes, so only the other two rows
    // appear, in menu order.
    EXPECT_EQ(h.journal.entries, (QStringList{QStringLiteral("settings -"), QStringLiteral("quit")}));

    // A preview index out of range does nothing.
    item->showPreview(7);
    item->showPreview(-1);
    // Indexes run through the previews of all modules in order: 0 is the first module's and 1 the
    // second's, although both have the same title.
    item->showPreview(1);
    EXPECT_EQ(h.journal.entries.last(), u"preview second");
}

TEST(StatusItem, TheUpdateDotIsCutIntoTheTopRightCorner)
{
    // Stands in for the symbol painter and fills its whole square, so any transparent pixel in the
    // result was cut out by drawIcon().
    const auto square = [](int size, const QColor& color) {
        QImage i(size, size, QImage::Format_ARGB32_Premultiplied);
        i.fill(color);
        return i;
    };
    const QImage plain = StatusItemController::drawIcon(square, 36, Qt::white, false);
    const QImage dotted = StatusItemController::drawIcon(square, 36, Qt::white, true);
    EXPECT_EQ(plain.pixelColor(33, 3), QColor(Qt::white));
    EXPECT_EQ(dotted.pixelColor(33, 3).alpha(), 255);          // the dot
    // Zero alpha means the ring is erased and not painted in some colour, so the dot stands apart
    // on a panel of any colour.
    EXPECT_EQ(dotted.pixelColor(23, 6).alpha(), 0);            // the ring around it
    EXPECT_EQ(dotted.pixelColor(5, 30), QColor(Qt::white));    // the symbol elsewhere
}
