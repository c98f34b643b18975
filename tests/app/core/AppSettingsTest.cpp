/*
 * Checks the settings object against the defaults store beneath it: what a setting reads when
 * nothing is stored, how values of the wrong type are read, how launch arguments rank and when a
 * write notifies. The AppSettings tests build it over a store of their own, so they can plant a
 * value with setObject() and look at what was kept with persistentObject(). The tables name
 * settings by string and read them through readProperty(), which lets one loop cover settings of
 * different types. The last test covers the raw strings of the enumerations on their own.
 */
#include "app/core/AppSettings.h"
#include "app/core/UserDefaults.h"

#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavik;

namespace {

// Reads a setting through the meta-object and brings it to the form used in the tables. An unknown
// name gives an invalid QVariant, which equals none of the expected values, so a misspelt or
// missing property fails the comparison instead of being passed over.
QVariant readProperty(const AppSettings& s, const char* name)
{
    const QMetaObject* mo = s.metaObject();
    const int index = mo->indexOfProperty(name);
    if (index < 0)
        return {};
    QVariant v = mo->property(index).read(&s);
    // Enumerations read back as their raw strings, lists as lists of strings.
    if (v.metaType() == QMetaType::fromType<DisplayMode>()) return toString(v.value<DisplayMode>());
    if (v.metaType() == QMetaType::fromType<TimerSound>()) return toString(v.value<TimerSound>());
    if (v.metaType() == QMetaType::fromType<KeepAwakeDuration>()) return toString(v.value<KeepAwakeDuration>());
    return v;
}

struct Default {
    const char* key;
    QVariant value;
};

// The table is built on the first call and kept for the rest of the run, so the returned reference
// stays valid.
const std::vector<Default>& expectedDefaults()
{
    // The order counts: string lists compare element by element, so moving an identifier within
    // the default list fails the test.
    const QStringList ignored{QStringLiteral("com.1password.1password"), QStringLiteral("com.agilebits.onepassword7"),
        QStringLiteral("com.bitwarden.desktop"), QStringLiteral("com.apple.keychainaccess"), QStringLiteral("com.apple.Passwords"),
        QStringLiteral("org.keepassxc.keepassxc"), QStringLiteral("com.lastpass.LastPass"), QStringLiteral("in.sinew.Enpass-Desktop")};
    static const std::vector<Default> table{
        {"displayMode", QStringLiteral("automatic")}, {"openOnHover", true}, {"hoverDelay", 0.1}, {"hapticFeedback", true},
        {"hideInFullscreen", true}, {"hideFromScreenCapture", false}, {"scrollForVolume", true}, {"swipeToSkip", true},
        {"showVolumeHUD", true}, {"useNotchForMediaKeys", false}, {"showCapsLock", true}, {"keepShowingCapsLock", false},
        {"showConnectedDevices", true}, {"warnLowAccessoryBattery", true}, {"showBattery", true}, {"showPrivacyIndicators", true},
        {"showTransfers", true}, {"showClaudeCode", true}, {"claudePeekWhenDone", true}, {"claudeAnswerInNotch", true},
        {"claudeSoundNeedsInput", true}, {"claudeSoundDone", false}, {"claudeShowDetails", true}, {"claudeIncludeScripted", false},
        {"showTimer", true}, {"timerSound", QStringLiteral("Glass")}, {"timerInClosedNotch", true},
        {"pomodoroFocusMinutes", qint64(25)}, {"pomodoroShortBreakMinutes", qint64(5)}, {"pomodoroLongBreakMinutes", qint64(15)},
        {"pomodoroRounds", qint64(4)}, {"pomodoroAutoStart", false}, {"keepAwakeDuration", QStringLiteral("indefinitely")},
        {"keepAwakeDisplay", false}, {"clipboardHistory", false}, {"clipboardHistoryLimit", qint64(100)},
        {"clipboardPasteAfterChoosing", false}, {"clipboardHidePreviews", false}, {"clipboardIgnoredApps", ignored},
        {"showCalendar", false}, {"calendarCountdownMinutes", qint64(10)}, {"calendarAlertAtStart", true},
        {"calendarShowAllDay", true}, {"calendarHiddenIDs", QStringList{}}, {"showShelf", true},
        {"shelfRemovesAfterDragOut", false}, {"betaUpdates", false}, {"simulateNotch", false}, {"forceNowPlayingFallback", false},
    };
    return table;
}

} // namespace

TEST(AppSettings, EveryKeyAndDefault)
{
    UserDefaults defaults(QString{});
    AppSettings s(defaults);
    // The loop below visits only the table, so the two counts guard what it can't see. A setting
    // registered in the code but left out of the table would make registered 50 entries long and
    // fail here.
    ASSERT_EQ(expectedDefaults().size(), 49u);
    const QVariantMap registered = AppSettings::registeredDefaults();
    EXPECT_EQ(registered.size(), 49);
    for (const Default& d : expectedDefaults()) {
        const QString key = QString::fromLatin1(d.key);
        EXPECT_EQ(readProperty(s, d.key), d.value) << d.key;
        // The key is the property's own name, and the registered value is what it reads as.
        EXPECT_EQ(UserDefaults::toStringList(registered.value(key)).value_or(QStringList()),
            d.value.typeId() == QMetaType::QStringList ? d.value.toStringList() : QStringList()) << d.key;
        // For a setting that isn't a list, the comparison above only shows that its registered
        // value doesn't convert to one. Its actual value is compared here.
        if (d.value.typeId() != QMetaType::QStringList)
            EXPECT_EQ(registered.value(key), d.value) << d.key;
    }
    // Nothing is stored on a first launch but the migration's version.
    EXPECT_EQ(defaults.persistentDomain().keys(), QStringList{QStringLiteral("SettingsVersion")});
    // Constructing the AppSettings is enough to write this; no setter has been called.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("SettingsVersion")), 2);
}

TEST(AppSettings, StoredValuesOfTheWrongKind)
{
    struct Case {
        const char* key;
        QVariant stored;
        QVariant reads;
    };
    // Enumerations and lists that don't parse fall back to their default: "All" reads as
    // "automatic" because the match is exact, and one element that isn't a string rejects the
    // whole list. An empty list is a value of its own and reads as empty. Numbers and switches
    // don't fall back: "soon" reads as 0.0 although hoverDelay defaults to 0.1, and an empty map
    // reads as false although openOnHover defaults to true. Numbers aren't limited to a sensible
    // range either, so -2.5 comes back unchanged, while 1e300 is held at the largest qint64.
    const std::vector<Case> cases{
        {"displayMode", QStringLiteral("All"), QStringLiteral("automatic")},
        {"displayMode", QStringLiteral("bogus"), QStringLiteral("automatic")},
        {"displayMode", QStringLiteral("all"), QStringLiteral("all")},
        {"timerSound", QStringLiteral("glass"), QStringLiteral("Glass")},
        {"timerSound", QStringLiteral("none"), QStringLiteral("none")},
        {"timerSound", QStringLiteral("Ping"), QStringLiteral("Ping")},
        {"keepAwakeDuration", QStringLiteral("thirtyMinutes"), QStringLiteral("thirtyMinutes")},
        {"keepAwakeDuration", qint64(30), QStringLiteral("indefinitely")},
        {"hoverDelay", QStringLiteral("soon"), 0.0},
        {"hoverDelay", QVariantList{}, 0.0},
        {"hoverDelay", -2.5, -2.5},
        {"openOnHover", QVariantMap{}, false},
        {"openOnHover", QByteArray("x"), false},
        {"clipboardHistoryLimit", QStringLiteral("many"), qint64(0)},
        {"clipboardHistoryLimit", qint64(-5), qint64(-5)},
        {"clipboardHistoryLimit", 1e300, std::numeric_limits<qint64>::max()},
        {"clipboardIgnoredApps", QStringLiteral("com.x"), AppSettings::clipboardIgnoredAppsDefault()},
        {"clipboardIgnoredApps", QVariantList{QStringLiteral("a"), qint64(1)}, AppSettings::clipboardIgnoredAppsDefault()},
        {"clipboardIgnoredApps", QVariantList{}, QStringList{}},
        {"calendarHiddenIDs", true, QStringList{}},
    };
    for (const Case& c : cases) {
        UserDefaults defaults(QString{});
        // The value is planted before the settings object exists, as one left by an earlier run
        // would be, so the constructor meets it too and must leave it alone.
        defaults.setObject(QString::fromLatin1(c.key), c.stored);
        AppSettings s(defaults);
        EXPECT_EQ(readProperty(s, c.key), c.reads) << c.key << " " << c.stored.toString().toStdString();
        // The stored value stays until the setting is written.
        EXPECT_EQ(defaults.persistentObject(QString::fromLatin1(c.key)), c.stored) << c.key;
    }
}

TEST(AppSettings, LaunchArgumentsAreReadForTheRun)
{
    // After the program name the arguments come in pairs, a key with a leading dash and then its
    // value. The "-1" has a dash of its own and must still be taken as the value of hoverDelay.
    UserDefaults defaults(QString{}, {QStringLiteral("tavik"), QStringLiteral("-hoverDelay"), QStringLiteral("-1"),
                                         QStringLiteral("-showShelf"), QStringLiteral("NO"), QStringLiteral("-displayMode"), QStringLiteral("all")});
    // Stored under the same key as the argument, so reading -1.0 below shows that the argument
    // outranks the stored 0.5.
    defaults.setDouble(QStringLiteral("hoverDelay"), 0.5);
    AppSettings s(defaults);
    EXPECT_EQ(s.hoverDelay(), -1.0);
    EXPECT_FALSE(s.showShelf());
    EXPECT_EQ(s.displayMode(), DisplayMode::All);
}

TEST(AppSettings, NotifiesOnlyOnARealChange)
{
    UserDefaults defaults(QString{});
    AppSettings s(defaults);
    // This spy counts the changes of all the settings written below, the other three those of a
    // single setting. The counts run on through the whole test and aren't reset between steps.
    QSignalSpy changed(&s, &AppSettings::settingsDidChange);
    QSignalSpy shelf(&s, &AppSettings::showShelfChanged);
    QSignalSpy delay(&s, &AppSettings::hoverDelayChanged);
    QSignalSpy ignored(&s, &AppSettings::clipboardIgnoredAppsChanged);

    // True is already the default, so the write neither notifies nor stores anything, and the key
    // stays absent from the store.
    s.setShowShelf(true);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(shelf.count(), 0);
    EXPECT_FALSE(defaults.persistentObject(QStringLiteral("showShelf")).isValid());

    // The handler reads the setting back while the signal is being delivered. Seeing 0.25 there
    // proves that the new value is in place before anyone is notified.
    double seenInHandler = 0;
    QObject::connect(&s, &AppSettings::settingsDidChange, [&] { seenInHandler = s.hoverDelay(); });
    s.setHoverDelay(0.25);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(delay.count(), 1);
    EXPECT_EQ(seenInHandler, 0.25);
    EXPECT_EQ(defaults.persistentObject(QStringLiteral("hoverDelay")), QVariant(0.25));

    // A NaN always counts as a change.
    s.setHoverDelay(std::numeric_limits<double>::quiet_NaN());
    // NaN is unequal even to itself, so comparing old and new can't recognize the repeat. With the
    // 0.25 from before, that makes three changes of the delay.
    s.setHoverDelay(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(delay.count(), 3);

    // The same identifiers in another order are another list.
    QStringList reversed = AppSettings::clipboardIgnoredAppsDefault();
    std::reverse(reversed.begin(), reversed.end());
    // Writing the default list back is no change, so the count of 1 further down comes from the
    // reversed list alone.
    s.setClipboardIgnoredApps(AppSettings::clipboardIgnoredAppsDefault());
    EXPECT_EQ(ignored.count(), 0);
    s.setClipboardIgnoredApps(reversed);
    EXPECT_EQ(ignored.count(), 1);
    EXPECT_EQ(defaults.stringArrayForKey(QStringLiteral("clipboardIgnoredApps")), reversed);

    s.setTimerSound(TimerSound::None);
    EXPECT_EQ(defaults.persistentObject(QStringLiteral("timerSound")), QVariant(QStringLiteral("none")));
    // Three changes come from hoverDelay, one from the reversed list and one from the timer sound.
    // The two writes of unchanged values add nothing.
    EXPECT_EQ(changed.count(), 5);
}

TEST(AppSettings, ANestedWriteInTheHandlerNotifiesBeforeTheOuterReturns)
{
    UserDefaults defaults(QString{});
    AppSettings s(defaults);
    QStringList order;
    // The first run is caused by showShelf. Its write to showTimer is a real change, since the
    // default is true, so the handler runs again inside itself. In that second run showTimer is
    // already false, the write changes nothing and the nesting ends. This depends on the value
    // being set before the signal goes out; otherwise the handler would call itself without end.
    QObject::connect(&s, &AppSettings::settingsDidChange, [&] {
        order << QStringLiteral("changed");
        s.setShowTimer(false);
    });
    s.setShowShelf(false);
    order << QStringLiteral("returned");
    EXPECT_EQ(order, (QStringList{QStringLiteral("changed"), QStringLiteral("changed"), QStringLiteral("returned")}));
}

TEST(Enumerations, RawStringsAreExact)
{
    EXPECT_EQ(toString(DisplayMode::Primary), u"primary");
    EXPECT_EQ(fromString<DisplayMode>(u"Primary"), std::nullopt);
    EXPECT_EQ(fromString<TimerSound>(u"Submarine"), TimerSound::Submarine);
    EXPECT_EQ(fromString<KeepAwakeDuration>(u"whileTimerRuns"), KeepAwakeDuration::WhileTimerRuns);
    EXPECT_EQ(fromString<KeepAwakeDuration>(u"WhileTimerRuns"), std::nullopt);
    const auto modes = allCases<DisplayMode>();
    // The modes are compared as a sequence, so listing them in another order fails. For the other
    // two enumerations only the number of cases is checked.
    EXPECT_EQ(std::vector(modes.begin(), modes.end()), (std::vector{DisplayMode::Automatic, DisplayMode::Primary, DisplayMode::All}));
    EXPECT_EQ(allCases<TimerSound>().size(), 6u);
    EXPECT_EQ(allCases<KeepAwakeDuration>().size(), 5u);
}
