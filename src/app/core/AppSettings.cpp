/*
 * Loads the preferences from the user defaults into member fields and writes changes back. The
 * constructor runs the migration, registers the default values and then calls read() once for each
 * key; the order matters, because read() leans on the registered values when nothing is stored.
 * Afterwards the setters are thin wrappers round assign(), which compares, stores and signals.
 * keyName() ties each Key to its storage name, and stored() and fromString() are the two
 * directions for enumerations, which are kept as strings.
 */
#include "AppSettings.h"

#include "SettingsMigration.h"
#include "UserDefaults.h"

#include <array>

namespace tavik {

namespace {

// Turns a member value into the form that goes into the defaults. Enumerations become their raw
// string, so the stored value does not depend on the order of the enumerators; TimerSound::Glass,
// for one, is written as text and parsed again by read(). Other types go into the variant as they
// are.
template <class T> QVariant stored(const T& value)
{
    if constexpr (std::is_enum_v<T>)
        return toString(value);
    else
        return QVariant::fromValue(value);
}

// Lists compare element by element and in order, so the same entries in another order count as a
// change.
template <class T> bool differs(const T& a, const T& b)
{
    // For the double, a NaN always counts as a change.
    return a != b;
}

} // namespace

// Looks the name up by the numeric value of the key: Key::hoverDelay is 2 and picks the third
// entry. The result is the name under which the value is stored, so changing a string here cuts
// off values already saved under the old one unless a migration step moves them.
QString AppSettings::keyName(Key key)
{
    // The entries must stand in the same order as the enumerators of Key and be equal in number.
    // The compiler does not compare the two lists, so a setting inserted in only one of them
    // shifts the later names and pairs settings with each other's stored values.
    static constexpr std::array names{
        "displayMode",
        "openOnHover",
        "hoverDelay",
        "hapticFeedback",
        "hideInFullscreen",
        "hideFromScreenCapture",
        "scrollForVolume",
        "swipeToSkip",
        "showVolumeHUD",
        "useNotchForMediaKeys",
        "showCapsLock",
        "keepShowingCapsLock",
        "showConnectedDevices",
        "warnLowAccessoryBattery",
        "showBattery",
        "showPrivacyIndicators",
        "showTransfers",
        "showClaudeCode",
        "claudePeekWhenDone",
        "claudeAnswerInNotch",
        "claudeSoundNeedsInput",
        "claudeSoundDone",
        "claudeShowDetails",
        "claudeIncludeScripted",
        "showTimer",
        "timerSound",
        "timerInClosedNotch",
        "pomodoroFocusMinutes",
        "pomodoroShortBreakMinutes",
        "pomodoroLongBreakMinutes",
        "pomodoroRounds",
        "pomodoroAutoStart",
        "keepAwakeDuration",
        "keepAwakeDisplay",
        "clipboardHistory",
        "clipboardHistoryLimit",
        "clipboardPasteAfterChoosing",
        "clipboardHidePreviews",
        "clipboardIgnoredApps",
        "showCalendar",
        "calendarCountdownMinutes",
        "calendarAlertAtStart",
        "calendarShowAllDay",
        "calendarHiddenIDs",
        "showShelf",
        "shelfRemovesAfterDragOut",
        "betaUpdates",
        "simulateNotch",
        "forceNowPlayingFallback",
    };
    return QString::fromLatin1(names[size_t(key)]);
}

// The list is built on the first call and lives until the program ends, so the reference stays
// valid for callers. registeredDefaults() copies it in as the default for clipboardIgnoredApps,
// which means a list the user has saved replaces it as a whole and is not merged with entries
// added here later.
const QStringList& AppSettings::clipboardIgnoredAppsDefault()
{
    static const QStringList apps{
        QStringLiteral("com.1password.1password"),
        QStringLiteral("com.agilebits.onepassword7"),
        QStringLiteral("com.bitwarden.desktop"),
        QStringLiteral("com.apple.keychainaccess"),
        QStringLiteral("com.apple.Passwords"),
        QStringLiteral("org.keepassxc.keepassxc"),
        QStringLiteral("com.lastpass.LastPass"),
        QStringLiteral("in.sinew.Enpass-Desktop"),
    };
    return apps;
}

// Builds a new map on each call, with one entry for each Key. The constructor hands it to the
// defaults and also passes it to read() as the fallback for lists and enumerations. A new setting
// needs a line here, or read() has no registered value to fall back on.
QVariantMap AppSettings::registeredDefaults()
{
    // Each value is spelled with the type of its member, so stored() builds the same kind of
    // variant here as it does in assign(). A plain 25 would go in as an int, while qint64(25)
    // matches what setPomodoroFocusMinutes() stores.
    return {
        {keyName(Key::displayMode), stored(DisplayMode(DisplayMode::Automatic))},
        {keyName(Key::openOnHover), stored(bool(true))},
        {keyName(Key::hoverDelay), stored(double(0.1))},
        {keyName(Key::hapticFeedback), stored(bool(true))},
        {keyName(Key::hideInFullscreen), stored(bool(true))},
        {keyName(Key::hideFromScreenCapture), stored(bool(false))},
        {keyName(Key::scrollForVolume), stored(bool(true))},
        {keyName(Key::swipeToSkip), stored(bool(true))},
        {keyName(Key::showVolumeHUD), stored(bool(true))},
        {keyName(Key::useNotchForMediaKeys), stored(bool(false))},
        {keyName(Key::showCapsLock), stored(bool(true))},
        {keyName(Key::keepShowingCapsLock), stored(bool(false))},
        {keyName(Key::showConnectedDevices), stored(bool(true))},
        {keyName(Key::warnLowAccessoryBattery), stored(bool(true))},
        {keyName(Key::showBattery), stored(bool(true))},
        {keyName(Key::showPrivacyIndicators), stored(bool(true))},
        {keyName(Key::showTransfers), stored(bool(true))},
        {keyName(Key::showClaudeCode), stored(bool(true))},
        {keyName(Key::claudePeekWhenDone), stored(bool(true))},
        {keyName(Key::claudeAnswerInNotch), stored(bool(true))},
        {keyName(Key::claudeSoundNeedsInput), stored(bool(true))},
        {keyName(Key::claudeSoundDone), stored(bool(false))},
        {keyName(Key::claudeShowDetails), stored(bool(true))},
        {keyName(Key::claudeIncludeScripted), stored(bool(false))},
        {keyName(Key::showTimer), stored(bool(true))},
        {keyName(Key::timerSound), stored(TimerSound(TimerSound::Glass))},
        {keyName(Key::timerInClosedNotch), stored(bool(true))},
        {keyName(Key::pomodoroFocusMinutes), stored(qint64(25))},
        {keyName(Key::pomodoroShortBreakMinutes), stored(qint64(5))},
        {keyName(Key::pomodoroLongBreakMinutes), stored(qint64(15))},
        {keyName(Key::pomodoroRounds), stored(qint64(4))},
        {keyName(Key::pomodoroAutoStart), stored(bool(false))},
        {keyName(Key::keepAwakeDuration), stored(KeepAwakeDuration(KeepAwakeDuration::Indefinitely))},
        {keyName(Key::keepAwakeDisplay), stored(bool(false))},
        {keyName(Key::clipboardHistory), stored(bool(false))},
        {keyName(Key::clipboardHistoryLimit), stored(qint64(100))},
        {keyName(Key::clipboardPasteAfterChoosing), stored(bool(false))},
        {keyName(Key::clipboardHidePreviews), stored(bool(false))},
        {keyName(Key::clipboardIgnoredApps), stored(QStringList(defaultClipboardIgnoredApps()))},
        {keyName(Key::showCalendar), stored(bool(false))},
        {keyName(Key::calendarCountdownMinutes), stored(qint64(10))},
        {keyName(Key::calendarAlertAtStart), stored(bool(true))},
        {keyName(Key::calendarShowAllDay), stored(bool(true))},
        {keyName(Key::calendarHiddenIDs), stored(QStringList(QStringList()))},
        {keyName(Key::showShelf), stored(bool(true))},
        {keyName(Key::shelfRemovesAfterDragOut), stored(bool(false))},
        {keyName(Key::betaUpdates), stored(bool(false))},
        {keyName(Key::simulateNotch), stored(bool(false))},
        {keyName(Key::forceNowPlayingFallback), stored(bool(false))},
    };
}


AppSettings::~AppSettings() = default;

// Picks the accessor by the type of the member and assigns the field directly, so loading emits no
// signal and writes nothing back. The chain is resolved at compile time, and a type not named in
// it is handled as an enumeration, so another kind of setting needs its own branch before the last
// one.
template <class T> void AppSettings::read(Key key, const QVariantMap& registered, T& member)
{
    const QString name = keyName(key);
    if constexpr (std::is_same_v<T, bool>) {
        // No fallback is passed for bool, double and qint64: the registered default has to come
        // from the defaults object itself, which is why registerDefaults() must run before.
        member = defaults_.boolForKey(name);
    } else if constexpr (std::is_same_v<T, double>) {
        member = defaults_.doubleForKey(name);
    } else if constexpr (std::is_same_v<T, qint64>) {
        member = defaults_.integerForKey(name);
    } else if constexpr (std::is_same_v<T, QStringList>) {
        // Two steps of fallback: the stored list, else the registered one, else an empty list. An
        // empty list returned by the accessor counts as a value and does not bring the registered
        // one back.
        const auto fallback = UserDefaults::toStringList(registered.value(name));
        member = defaults_.stringArrayForKey(name).value_or(fallback.value_or(QStringList()));
    } else {
        const auto fallback = fromString<T>(registered.value(name).toString());
        // A string that fromString() does not know, such as one written by a build with more
        // choices, gives no value, and the registered default takes its place; T{} is left for the
        // case where that fails too. For timerSound the middle step gives TimerSound::Glass.
        member = fromString<T>(defaults_.stringForKey(name).value_or(QString())).value_or(fallback.value_or(T{}));
    }
}

// The one path by which a setter changes a value. The member is updated first, then the defaults,
// and only then do the signals go out, so a slot that calls the getter finds the new value. The
// property's own signal precedes settingsDidChange(). A directly connected slot that sets the same
// property to something else runs a nested call, whose signals finish before the outer
// settingsDidChange().
template <class T> void AppSettings::assign(T& member, const T& value, Key key, void (AppSettings::*changed)())
{
    // An equal value is neither stored nor announced. With nothing stored, openOnHover is true
    // from the registered default, so setOpenOnHover(true) leaves the key absent from the store.
    if (!differs(member, value)) {
        // Equal values can still differ in detail: 0.0 and -0.0 compare equal, and the member
        // takes the newer one while the stored value stays.
        member = value;
        return;
    }
    member = value;
    defaults_.setObject(keyName(key), stored(value));
    Q_EMIT (this->*changed)();
    Q_EMIT settingsDidChange();
}

// Nobody can be connected to this object yet, and loading goes past assign(), so construction is
// silent. Code that needs the starting values has to call the getters once and not wait for a
// signal.
AppSettings::AppSettings(UserDefaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults)
{
    // Migrations see only what was really stored, so they run before the defaults exist.
    runSettingsMigration(defaults_, settingsMigrationSteps());
    const QVariantMap registered = registeredDefaults();
    defaults_.registerDefaults(registered);
    // One call for each key, in the order of Key, though the order has no effect, as each call
    // touches just its own name and field. A setting left out here would keep its zero value from
    // the header and ignore what is stored, without a compile error.
    read(Key::displayMode, registered, displayMode_);
    read(Key::openOnHover, registered, openOnHover_);
    read(Key::hoverDelay, registered, hoverDelay_);
    read(Key::hapticFeedback, registered, hapticFeedback_);
    read(Key::hideInFullscreen, registered, hideInFullscreen_);
    read(Key::hideFromScreenCapture, registered, hideFromScreenCapture_);
    read(Key::scrollForVolume, registered, scrollForVolume_);
    read(Key::swipeToSkip, registered, swipeToSkip_);
    read(Key::showVolumeHUD, registered, showVolumeHUD_);
    read(Key::useNotchForMediaKeys, registered, useNotchForMediaKeys_);
    read(Key::showCapsLock, registered, showCapsLock_);
    read(Key::keepShowingCapsLock, registered, keepShowingCapsLock_);
    read(Key::showConnectedDevices, registered, showConnectedDevices_);
    read(Key::warnLowAccessoryBattery, registered, warnLowAccessoryBattery_);
    read(Key::showBattery, registered, showBattery_);
    read(Key::showPrivacyIndicators, registered, showPrivacyIndicators_);
    read(Key::showTransfers, registered, showTransfers_);
    read(Key::showClaudeCode, registered, showClaudeCode_);
    read(Key::claudePeekWhenDone, registered, claudePeekWhenDone_);
    read(Key::claudeAnswerInNotch, registered, claudeAnswerInNotch_);
    read(Key::claudeSoundNeedsInput, registered, claudeSoundNeedsInput_);
    read(Key::claudeSoundDone, registered, claudeSoundDone_);
    read(Key::claudeShowDetails, registered, claudeShowDetails_);
    read(Key::claudeIncludeScripted, registered, claudeIncludeScripted_);
    read(Key::showTimer, registered, showTimer_);
    read(Key::timerSound, registered, timerSound_);
    read(Key::timerInClosedNotch, registered, timerInClosedNotch_);
    read(Key::pomodoroFocusMinutes, registered, pomodoroFocusMinutes_);
    read(Key::pomodoroShortBreakMinutes, registered, pomodoroShortBreakMinutes_);
    read(Key::pomodoroLongBreakMinutes, registered, pomodoroLongBreakMinutes_);
    read(Key::pomodoroRounds, registered, pomodoroRounds_);
    read(Key::pomodoroAutoStart, registered, pomodoroAutoStart_);
    read(Key::keepAwakeDuration, registered, keepAwakeDuration_);
    read(Key::keepAwakeDisplay, registered, keepAwakeDisplay_);
    read(Key::clipboardHistory, registered, clipboardHistory_);
    read(Key::clipboardHistoryLimit, registered, clipboardHistoryLimit_);
    read(Key::clipboardPasteAfterChoosing, registered, clipboardPasteAfterChoosing_);
    read(Key::clipboardHidePreviews, registered, clipboardHidePreviews_);
    read(Key::clipboardIgnoredApps, registered, clipboardIgnoredApps_);
    read(Key::showCalendar, registered, showCalendar_);
    read(Key::calendarCountdownMinutes, registered, calendarCountdownMinutes_);
    read(Key::calendarAlertAtStart, registered, calendarAlertAtStart_);
    read(Key::calendarShowAllDay, registered, calendarShowAllDay_);
    // The registered default is an empty list, so nothing stored and nothing hidden read alike.
    read(Key::calendarHiddenIDs, registered, calendarHiddenIDs_);
    read(Key::showShelf, registered, showShelf_);
    read(Key::shelfRemovesAfterDragOut, registered, shelfRemovesAfterDragOut_);
    read(Key::betaUpdates, registered, betaUpdates_);
    read(Key::simulateNotch, registered, simulateNotch_);
    read(Key::forceNowPlayingFallback, registered, forceNowPlayingFallback_);
}

// Each setter names its field, its key and its signal by hand. The compiler checks only that the
// types fit, so a bool setter given another bool's key or signal still builds, and the value is
// then saved under the wrong name or announced to the wrong observers. Check all three when
// copying a line.
void AppSettings::setDisplayMode(DisplayMode value) { assign(displayMode_, value, Key::displayMode, &AppSettings::displayModeChanged); }
void AppSettings::setOpenOnHover(bool value) { assign(openOnHover_, value, Key::openOnHover, &AppSettings::openOnHoverChanged); }
void AppSettings::setHoverDelay(double value) { assign(hoverDelay_, value, Key::hoverDelay, &AppSettings::hoverDelayChanged); }
void AppSettings::setHapticFeedback(bool value) { assign(hapticFeedback_, value, Key::hapticFeedback, &AppSettings::hapticFeedbackChanged); }
void AppSettings::setHideInFullscreen(bool value) { assign(hideInFullscreen_, value, Key::hideInFullscreen, &AppSettings::hideInFullscreenChanged); }
void AppSettings::setHideFromScreenCapture(bool value) { assign(hideFromScreenCapture_, value, Key::hideFromScreenCapture, &AppSettings::hideFromScreenCaptureChanged); }
void AppSettings::setScrollForVolume(bool value) { assign(scrollForVolume_, value, Key::scrollForVolume, &AppSettings::scrollForVolumeChanged); }
void AppSettings::setSwipeToSkip(bool value) { assign(swipeToSkip_, value, Key::swipeToSkip, &AppSettings::swipeToSkipChanged); }
void AppSettings::setShowVolumeHUD(bool value) { assign(showVolumeHUD_, value, Key::showVolumeHUD, &AppSettings::showVolumeHUDChanged); }
void AppSettings::setUseNotchForMediaKeys(bool value) { assign(useNotchForMediaKeys_, value, Key::useNotchForMediaKeys, &AppSettings::useNotchForMediaKeysChanged); }
void AppSettings::setShowCapsLock(bool value) { assign(showCapsLock_, value, Key::showCapsLock, &AppSettings::showCapsLockChanged); }
void AppSettings::setKeepShowingCapsLock(bool value) { assign(keepShowingCapsLock_, value, Key::keepShowingCapsLock, &AppSettings::keepShowingCapsLockChanged); }
void AppSettings::setShowConnectedDevices(bool value) { assign(showConnectedDevices_, value, Key::showConnectedDevices, &AppSettings::showConnectedDevicesChanged); }
void AppSettings::setWarnLowAccessoryBattery(bool value) { assign(warnLowAccessoryBattery_, value, Key::warnLowAccessoryBattery, &AppSettings::warnLowAccessoryBatteryChanged); }
void AppSettings::setShowBattery(bool value) { assign(showBattery_, value, Key::showBattery, &AppSettings::showBatteryChanged); }
void AppSettings::setShowPrivacyIndicators(bool value) { assign(showPrivacyIndicators_, value, Key::showPrivacyIndicators, &AppSettings::showPrivacyIndicatorsChanged); }
void AppSettings::setShowTransfers(bool value) { assign(showTransfers_, value, Key::showTransfers, &AppSettings::showTransfersChanged); }
void AppSettings::setShowClaudeCode(bool value) { assign(showClaudeCode_, value, Key::showClaudeCode, &AppSettings::showClaudeCodeChanged); }
void AppSettings::setClaudePeekWhenDone(bool value) { assign(claudePeekWhenDone_, value, Key::claudePeekWhenDone, &AppSettings::claudePeekWhenDoneChanged); }
void AppSettings::setClaudeAnswerInNotch(bool value) { assign(claudeAnswerInNotch_, value, Key::claudeAnswerInNotch, &AppSettings::claudeAnswerInNotchChanged); }
void AppSettings::setClaudeSoundNeedsInput(bool value) { assign(claudeSoundNeedsInput_, value, Key::claudeSoundNeedsInput, &AppSettings::claudeSoundNeedsInputChanged); }
void AppSettings::setClaudeSoundDone(bool value) { assign(claudeSoundDone_, value, Key::claudeSoundDone, &AppSettings::claudeSoundDoneChanged); }
void AppSettings::setClaudeShowDetails(bool value) { assign(claudeShowDetails_, value, Key::claudeShowDetails, &AppSettings::claudeShowDetailsChanged); }
void AppSettings::setClaudeIncludeScripted(bool value) { assign(claudeIncludeScripted_, value, Key::claudeIncludeScripted, &AppSettings::claudeIncludeScriptedChanged); }
void AppSettings::setShowTimer(bool value) { assign(showTimer_, value, Key::showTimer, &AppSettings::showTimerChanged); }
void AppSettings::setTimerSound(TimerSound value) { assign(timerSound_, value, Key::timerSound, &AppSettings::timerSoundChanged); }
void AppSettings::setTimerInClosedNotch(bool value) { assign(timerInClosedNotch_, value, Key::timerInClosedNotch, &AppSettings::timerInClosedNotchChanged); }
// A new number reaches only this field and the store; anything already counting has to react to
// the signal.
void AppSettings::setPomodoroFocusMinutes(qint64 value) { assign(pomodoroFocusMinutes_, value, Key::pomodoroFocusMinutes, &AppSettings::pomodoroFocusMinutesChanged); }
void AppSettings::setPomodoroShortBreakMinutes(qint64 value) { assign(pomodoroShortBreakMinutes_, value, Key::pomodoroShortBreakMinutes, &AppSettings::pomodoroShortBreakMinutesChanged); }
void AppSettings::setPomodoroLongBreakMinutes(qint64 value) { assign(pomodoroLongBreakMinutes_, value, Key::pomodoroLongBreakMinutes, &AppSettings::pomodoroLongBreakMinutesChanged); }
void AppSettings::setPomodoroRounds(qint64 value) { assign(pomodoroRounds_, value, Key::pomodoroRounds, &AppSettings::pomodoroRoundsChanged); }
void AppSettings::setPomodoroAutoStart(bool value) { assign(pomodoroAutoStart_, value, Key::pomodoroAutoStart, &AppSettings::pomodoroAutoStartChanged); }
void AppSettings::setKeepAwakeDuration(KeepAwakeDuration value) { assign(keepAwakeDuration_, value, Key::keepAwakeDuration, &AppSettings::keepAwakeDurationChanged); }
void AppSettings::setKeepAwakeDisplay(bool value) { assign(keepAwakeDisplay_, value, Key::keepAwakeDisplay, &AppSettings::keepAwakeDisplayChanged); }
void AppSettings::setClipboardHistory(bool value) { assign(clipboardHistory_, value, Key::clipboardHistory, &AppSettings::clipboardHistoryChanged); }
// Lowering the limit trims nothing here; going from 100 to 50 just stores 50 and signals.
void AppSettings::setClipboardHistoryLimit(qint64 value) { assign(clipboardHistoryLimit_, value, Key::clipboardHistoryLimit, &AppSettings::clipboardHistoryLimitChanged); }
void AppSettings::setClipboardPasteAfterChoosing(bool value) { assign(clipboardPasteAfterChoosing_, value, Key::clipboardPasteAfterChoosing, &AppSettings::clipboardPasteAfterChoosingChanged); }
void AppSettings::setClipboardHidePreviews(bool value) { assign(clipboardHidePreviews_, value, Key::clipboardHidePreviews, &AppSettings::clipboardHidePreviewsChanged); }
// The new list replaces the whole field and the stored array, with duplicates and order kept as
// given.
void AppSettings::setClipboardIgnoredApps(const QStringList& value) { assign(clipboardIgnoredApps_, value, Key::clipboardIgnoredApps, &AppSettings::clipboardIgnoredAppsChanged); }
void AppSettings::setShowCalendar(bool value) { assign(showCalendar_, value, Key::showCalendar, &AppSettings::showCalendarChanged); }
void AppSettings::setCalendarCountdownMinutes(qint64 value) { assign(calendarCountdownMinutes_, value, Key::calendarCountdownMinutes, &AppSettings::calendarCountdownMinutesChanged); }
void AppSettings::setCalendarAlertAtStart(bool value) { assign(calendarAlertAtStart_, value, Key::calendarAlertAtStart, &AppSettings::calendarAlertAtStartChanged); }
void AppSettings::setCalendarShowAllDay(bool value) { assign(calendarShowAllDay_, value, Key::calendarShowAllDay, &AppSettings::calendarShowAllDayChanged); }
void AppSettings::setCalendarHiddenIDs(const QStringList& value) { assign(calendarHiddenIDs_, value, Key::calendarHiddenIDs, &AppSettings::calendarHiddenIDsChanged); }
void AppSettings::setShowShelf(bool value) { assign(showShelf_, value, Key::showShelf, &AppSettings::showShelfChanged); }
void AppSettings::setShelfRemovesAfterDragOut(bool value) { assign(shelfRemovesAfterDragOut_, value, Key::shelfRemovesAfterDragOut, &AppSettings::shelfRemovesAfterDragOutChanged); }
void AppSettings::setBetaUpdates(bool value) { assign(betaUpdates_, value, Key::betaUpdates, &AppSettings::betaUpdatesChanged); }
// This setting and the next are saved like the others, so a value set once is still in force at
// the next start.
void AppSettings::setSimulateNotch(bool value) { assign(simulateNotch_, value, Key::simulateNotch, &AppSettings::simulateNotchChanged); }
void AppSettings::setForceNowPlayingFallback(bool value) { assign(forceNowPlayingFallback_, value, Key::forceNowPlayingFallback, &AppSettings::forceNowPlayingFallbackChanged); }

} // namespace tavik
