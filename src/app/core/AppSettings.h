/*
 * Declares the object that holds the user's preferences in memory and exposes each as a property
 * with a getter, a setter and a change signal. Getters return the field; setters go through
 * assign(), which compares, stores and signals, and read() fills the fields once during
 * construction. Each setting is spread over several lists that must agree: the property, the
 * accessors, the signal, the Key enumerator and the field here, and in the source file the name,
 * the registered default, the read() call and the setter.
 */
#pragma once

#include "SettingsEnums.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace tavik {

// A forward declaration is enough because this header holds only a reference; code that calls into
// the object returned by defaults() needs the full type.
class UserDefaults;

// Every user-facing preference, each stored in the user defaults under its own name. Reads come
// from memory; a write that changes a value stores it, tells the property's observers and then
// emits settingsDidChange() (the "AppSettingsDidChange" notice). There is no clamping: users of a
// value bound it where it matters.
class AppSettings final : public QObject {
    Q_OBJECT
    Q_PROPERTY(tavik::settings::DisplayMode displayMode READ displayMode WRITE setDisplayMode NOTIFY displayModeChanged)
    Q_PROPERTY(bool openOnHover READ openOnHover WRITE setOpenOnHover NOTIFY openOnHoverChanged)
    Q_PROPERTY(double hoverDelay READ hoverDelay WRITE setHoverDelay NOTIFY hoverDelayChanged)
    Q_PROPERTY(bool hapticFeedback READ hapticFeedback WRITE setHapticFeedback NOTIFY hapticFeedbackChanged)
    Q_PROPERTY(bool hideInFullscreen READ hideInFullscreen WRITE setHideInFullscreen NOTIFY hideInFullscreenChanged)
    Q_PROPERTY(bool hideFromScreenCapture READ hideFromScreenCapture WRITE setHideFromScreenCapture NOTIFY hideFromScreenCaptureChanged)
    Q_PROPERTY(bool scrollForVolume READ scrollForVolume WRITE setScrollForVolume NOTIFY scrollForVolumeChanged)
    Q_PROPERTY(bool swipeToSkip READ swipeToSkip WRITE setSwipeToSkip NOTIFY swipeToSkipChanged)
    Q_PROPERTY(bool showVolumeHUD READ showVolumeHUD WRITE setShowVolumeHUD NOTIFY showVolumeHUDChanged)
    Q_PROPERTY(bool useNotchForMediaKeys READ useNotchForMediaKeys WRITE setUseNotchForMediaKeys NOTIFY useNotchForMediaKeysChanged)
    Q_PROPERTY(bool showCapsLock READ showCapsLock WRITE setShowCapsLock NOTIFY showCapsLockChanged)
    Q_PROPERTY(bool keepShowingCapsLock READ keepShowingCapsLock WRITE setKeepShowingCapsLock NOTIFY keepShowingCapsLockChanged)
    Q_PROPERTY(bool showConnectedDevices READ showConnectedDevices WRITE setShowConnectedDevices NOTIFY showConnectedDevicesChanged)
    Q_PROPERTY(bool warnLowAccessoryBattery READ warnLowAccessoryBattery WRITE setWarnLowAccessoryBattery NOTIFY warnLowAccessoryBatteryChanged)
    Q_PROPERTY(bool showBattery READ showBattery WRITE setShowBattery NOTIFY showBatteryChanged)
    Q_PROPERTY(bool showPrivacyIndicators READ showPrivacyIndicators WRITE setShowPrivacyIndicators NOTIFY showPrivacyIndicatorsChanged)
    Q_PROPERTY(bool showTransfers READ showTransfers WRITE setShowTransfers NOTIFY showTransfersChanged)
    Q_PROPERTY(bool showClaudeCode READ showClaudeCode WRITE setShowClaudeCode NOTIFY showClaudeCodeChanged)
    Q_PROPERTY(bool claudePeekWhenDone READ claudePeekWhenDone WRITE setClaudePeekWhenDone NOTIFY claudePeekWhenDoneChanged)
    Q_PROPERTY(bool claudeAnswerInNotch READ claudeAnswerInNotch WRITE setClaudeAnswerInNotch NOTIFY claudeAnswerInNotchChanged)
    Q_PROPERTY(bool claudeSoundNeedsInput READ claudeSoundNeedsInput WRITE setClaudeSoundNeedsInput NOTIFY claudeSoundNeedsInputChanged)
    Q_PROPERTY(bool claudeSoundDone READ claudeSoundDone WRITE setClaudeSoundDone NOTIFY claudeSoundDoneChanged)
    Q_PROPERTY(bool claudeShowDetails READ claudeShowDetails WRITE setClaudeShowDetails NOTIFY claudeShowDetailsChanged)
    Q_PROPERTY(bool claudeIncludeScripted READ claudeIncludeScripted WRITE setClaudeIncludeScripted NOTIFY claudeIncludeScriptedChanged)
    Q_PROPERTY(bool showTimer READ showTimer WRITE setShowTimer NOTIFY showTimerChanged)
    Q_PROPERTY(tavik::settings::TimerSound timerSound READ timerSound WRITE setTimerSound NOTIFY timerSoundChanged)
    Q_PROPERTY(bool timerInClosedNotch READ timerInClosedNotch WRITE setTimerInClosedNotch NOTIFY timerInClosedNotchChanged)
    Q_PROPERTY(qint64 pomodoroFocusMinutes READ pomodoroFocusMinutes WRITE setPomodoroFocusMinutes NOTIFY pomodoroFocusMinutesChanged)
    Q_PROPERTY(qint64 pomodoroShortBreakMinutes READ pomodoroShortBreakMinutes WRITE setPomodoroShortBreakMinutes NOTIFY pomodoroShortBreakMinutesChanged)
    Q_PROPERTY(qint64 pomodoroLongBreakMinutes READ pomodoroLongBreakMinutes WRITE setPomodoroLongBreakMinutes NOTIFY pomodoroLongBreakMinutesChanged)
    Q_PROPERTY(qint64 pomodoroRounds READ pomodoroRounds WRITE setPomodoroRounds NOTIFY pomodoroRoundsChanged)
    Q_PROPERTY(bool pomodoroAutoStart READ pomodoroAutoStart WRITE setPomodoroAutoStart NOTIFY pomodoroAutoStartChanged)
    Q_PROPERTY(tavik::settings::KeepAwakeDuration keepAwakeDuration READ keepAwakeDuration WRITE setKeepAwakeDuration NOTIFY keepAwakeDurationChanged)
    Q_PROPERTY(bool keepAwakeDisplay READ keepAwakeDisplay WRITE setKeepAwakeDisplay NOTIFY keepAwakeDisplayChanged)
    Q_PROPERTY(bool clipboardHistory READ clipboardHistory WRITE setClipboardHistory NOTIFY clipboardHistoryChanged)
    Q_PROPERTY(qint64 clipboardHistoryLimit READ clipboardHistoryLimit WRITE setClipboardHistoryLimit NOTIFY clipboardHistoryLimitChanged)
    Q_PROPERTY(bool clipboardPasteAfterChoosing READ clipboardPasteAfterChoosing WRITE setClipboardPasteAfterChoosing NOTIFY clipboardPasteAfterChoosingChanged)
    Q_PROPERTY(bool clipboardHidePreviews READ clipboardHidePreviews WRITE setClipboardHidePreviews NOTIFY clipboardHidePreviewsChanged)
    Q_PROPERTY(QStringList clipboardIgnoredApps READ clipboardIgnoredApps WRITE setClipboardIgnoredApps NOTIFY clipboardIgnoredAppsChanged)
    Q_PROPERTY(bool showCalendar READ showCalendar WRITE setShowCalendar NOTIFY showCalendarChanged)
    Q_PROPERTY(qint64 calendarCountdownMinutes READ calendarCountdownMinutes WRITE setCalendarCountdownMinutes NOTIFY calendarCountdownMinutesChanged)
    Q_PROPERTY(bool calendarAlertAtStart READ calendarAlertAtStart WRITE setCalendarAlertAtStart NOTIFY calendarAlertAtStartChanged)
    Q_PROPERTY(bool calendarShowAllDay READ calendarShowAllDay WRITE setCalendarShowAllDay NOTIFY calendarShowAllDayChanged)
    Q_PROPERTY(QStringList calendarHiddenIDs READ calendarHiddenIDs WRITE setCalendarHiddenIDs NOTIFY calendarHiddenIDsChanged)
    Q_PROPERTY(bool showShelf READ showShelf WRITE setShowShelf NOTIFY showShelfChanged)
    Q_PROPERTY(bool shelfRemovesAfterDragOut READ shelfRemovesAfterDragOut WRITE setShelfRemovesAfterDragOut NOTIFY shelfRemovesAfterDragOutChanged)
    Q_PROPERTY(bool betaUpdates READ betaUpdates WRITE setBetaUpdates NOTIFY betaUpdatesChanged)
    Q_PROPERTY(bool simulateNotch READ simulateNotch WRITE setSimulateNotch NOTIFY simulateNotchChanged)
    Q_PROPERTY(bool forceNowPlayingFallback READ forceNowPlayingFallback WRITE setForceNowPlayingFallback NOTIFY forceNowPlayingFallbackChanged)

public:
    // Runs the settings migration over the defaults, registers the defaults and reads every key.
    explicit AppSettings(UserDefaults& defaults, QObject* parent = nullptr);
    ~AppSettings() override;

    // Hands out the same object the settings are stored in, not a copy. Writing one of these keys
    // through it goes past assign(): the field here keeps its old value and no signal of this
    // class is sent, so change settings through the setters.
    UserDefaults& defaults() const { return defaults_; }

    // The registered defaults, keyed by setting name, as stored (enumerations by raw string).
    static QVariantMap registeredDefaults();
    // The list registered for clipboardIgnoredApps, not the one in force; use the getter for that.
    static const QStringList& clipboardIgnoredAppsDefault();

    // The getters return the field and do not look into the defaults, so they are cheap to call
    // often but do not notice a change made to the store from outside.
    DisplayMode displayMode() const { return displayMode_; }
    // Does nothing visible when the value is the current one; otherwise directly connected slots
    // have run for both signals by the time it returns.
    void setDisplayMode(DisplayMode value);
    bool openOnHover() const { return openOnHover_; }
    void setOpenOnHover(bool value);
    // The registered default is 0.1. A negative or NaN value comes back as it was set, so bound it
    // before use.
    double hoverDelay() const { return hoverDelay_; }
    void setHoverDelay(double value);
    bool hapticFeedback() const { return hapticFeedback_; }
    void setHapticFeedback(bool value);
    bool hideInFullscreen() const { return hideInFullscreen_; }
    void setHideInFullscreen(bool value);
    bool hideFromScreenCapture() const { return hideFromScreenCapture_; }
    void setHideFromScreenCapture(bool value);
    bool scrollForVolume() const { return scrollForVolume_; }
    void setScrollForVolume(bool value);
    bool swipeToSkip() const { return swipeToSkip_; }
    void setSwipeToSkip(bool value);
    bool showVolumeHUD() const { return showVolumeHUD_; }
    void setShowVolumeHUD(bool value);
    // Off until the user turns it on, while showVolumeHUD starts as on.
    bool useNotchForMediaKeys() const { return useNotchForMediaKeys_; }
    void setUseNotchForMediaKeys(bool value);
    bool showCapsLock() const { return showCapsLock_; }
    void setShowCapsLock(bool value);
    // Independent of showCapsLock in this class: this can be true while that one is false, so code
    // that depends on both must test both.
    bool keepShowingCapsLock() const { return keepShowingCapsLock_; }
    void setKeepShowingCapsLock(bool value);
    bool showConnectedDevices() const { return showConnectedDevices_; }
    void setShowConnectedDevices(bool value);
    bool warnLowAccessoryBattery() const { return warnLowAccessoryBattery_; }
    void setWarnLowAccessoryBattery(bool value);
    bool showBattery() const { return showBattery_; }
    void setShowBattery(bool value);
    bool showPrivacyIndicators() const { return showPrivacyIndicators_; }
    void setShowPrivacyIndicators(bool value);
    bool showTransfers() const { return showTransfers_; }
    void setShowTransfers(bool value);
    // Turning this off leaves the claude settings below as they are, so their values are unchanged
    // when it is turned on again. Nothing in this class combines them, and a reader of
    // claudePeekWhenDone() that cares about this switch must ask for both.
    bool showClaudeCode() const { return showClaudeCode_; }
    void setShowClaudeCode(bool value);
    bool claudePeekWhenDone() const { return claudePeekWhenDone_; }
    void setClaudePeekWhenDone(bool value);
    bool claudeAnswerInNotch() const { return claudeAnswerInNotch_; }
    void setClaudeAnswerInNotch(bool value);
    // The two sounds have separate switches with opposite defaults: on for needed input, off for
    // done.
    bool claudeSoundNeedsInput() const { return claudeSoundNeedsInput_; }
    void setClaudeSoundNeedsInput(bool value);
    bool claudeSoundDone() const { return claudeSoundDone_; }
    void setClaudeSoundDone(bool value);
    bool claudeShowDetails() const { return claudeShowDetails_; }
    void setClaudeShowDetails(bool value);
    bool claudeIncludeScripted() const { return claudeIncludeScripted_; }
    void setClaudeIncludeScripted(bool value);
    bool showTimer() const { return showTimer_; }
    void setShowTimer(bool value);
    // The registered default is TimerSound::Glass, which also replaces a stored string that cannot
    // be parsed.
    TimerSound timerSound() const { return timerSound_; }
    void setTimerSound(TimerSound value);
    bool timerInClosedNotch() const { return timerInClosedNotch_; }
    void setTimerInClosedNotch(bool value);
    // The pomodoro numbers start as 25, 5 and 15 minutes with 4 rounds. They are signed and
    // unchecked, so a zero or negative number that was set reaches the caller, who must guard a
    // division or a countdown against it.
    qint64 pomodoroFocusMinutes() const { return pomodoroFocusMinutes_; }
    void setPomodoroFocusMinutes(qint64 value);
    qint64 pomodoroShortBreakMinutes() const { return pomodoroShortBreakMinutes_; }
    void setPomodoroShortBreakMinutes(qint64 value);
    qint64 pomodoroLongBreakMinutes() const { return pomodoroLongBreakMinutes_; }
    void setPomodoroLongBreakMinutes(qint64 value);
    qint64 pomodoroRounds() const { return pomodoroRounds_; }
    void setPomodoroRounds(qint64 value);
    bool pomodoroAutoStart() const { return pomodoroAutoStart_; }
    void setPomodoroAutoStart(bool value);
    // The remembered choice, KeepAwakeDuration::Indefinitely by default; this class does not start
    // or stop anything when it changes.
    KeepAwakeDuration keepAwakeDuration() const { return keepAwakeDuration_; }
    void setKeepAwakeDuration(KeepAwakeDuration value);
    bool keepAwakeDisplay() const { return keepAwakeDisplay_; }
    void setKeepAwakeDisplay(bool value);
    // Starts as off. Setting it stores the choice and signals; acting on it is left to the
    // observers.
    bool clipboardHistory() const { return clipboardHistory_; }
    void setClipboardHistory(bool value);
    qint64 clipboardHistoryLimit() const { return clipboardHistoryLimit_; }
    void setClipboardHistoryLimit(qint64 value);
    bool clipboardPasteAfterChoosing() const { return clipboardPasteAfterChoosing_; }
    void setClipboardPasteAfterChoosing(bool value);
    bool clipboardHidePreviews() const { return clipboardHidePreviews_; }
    void setClipboardHidePreviews(bool value);
    // Returned by value, so editing the copy changes nothing. To add an app, take the list, append
    // to it and pass it to setClipboardIgnoredApps(), which sees the difference and stores it.
    QStringList clipboardIgnoredApps() const { return clipboardIgnoredApps_; }
    void setClipboardIgnoredApps(const QStringList& value);
    bool showCalendar() const { return showCalendar_; }
    void setShowCalendar(bool value);
    // The registered default is 10. Zero is a value like any other to the setter and does not mean
    // unset.
    qint64 calendarCountdownMinutes() const { return calendarCountdownMinutes_; }
    void setCalendarCountdownMinutes(qint64 value);
    bool calendarAlertAtStart() const { return calendarAlertAtStart_; }
    void setCalendarAlertAtStart(bool value);
    bool calendarShowAllDay() const { return calendarShowAllDay_; }
    void setCalendarShowAllDay(bool value);
    // Empty by default. IDs are kept as given, so one whose calendar is gone stays in the list
    // until a caller sets a list without it.
    QStringList calendarHiddenIDs() const { return calendarHiddenIDs_; }
    void setCalendarHiddenIDs(const QStringList& value);
    bool showShelf() const { return showShelf_; }
    void setShowShelf(bool value);
    bool shelfRemovesAfterDragOut() const { return shelfRemovesAfterDragOut_; }
    void setShelfRemovesAfterDragOut(bool value);
    bool betaUpdates() const { return betaUpdates_; }
    void setBetaUpdates(bool value);
    bool simulateNotch() const { return simulateNotch_; }
    void setSimulateNotch(bool value);
    bool forceNowPlayingFallback() const { return forceNowPlayingFallback_; }
    void setForceNowPlayingFallback(bool value);

Q_SIGNALS:
    // One emission per write that changed a value, after the value is held and written.
    void settingsDidChange();
    // The signals for single properties carry no value; a slot calls the getter, which already
    // returns the new one. Each is emitted before settingsDidChange(), and none is emitted while
    // the constructor loads the settings. The order of these declarations has no meaning, since
    // assign() gets the signal as a member pointer.
    void displayModeChanged();
    void openOnHoverChanged();
    // Also sent when a NaN is set over a NaN, as the two do not compare equal.
    void hoverDelayChanged();
    void hapticFeedbackChanged();
    void hideInFullscreenChanged();
    void hideFromScreenCaptureChanged();
    void scrollForVolumeChanged();
    void swipeToSkipChanged();
    void showVolumeHUDChanged();
    void useNotchForMediaKeysChanged();
    void showCapsLockChanged();
    void keepShowingCapsLockChanged();
    void showConnectedDevicesChanged();
    void warnLowAccessoryBatteryChanged();
    void showBatteryChanged();
    void showPrivacyIndicatorsChanged();
    void showTransfersChanged();
    void showClaudeCodeChanged();
    void claudePeekWhenDoneChanged();
    void claudeAnswerInNotchChanged();
    void claudeSoundNeedsInputChanged();
    void claudeSoundDoneChanged();
    void claudeShowDetailsChanged();
    void claudeIncludeScriptedChanged();
    void showTimerChanged();
    void timerSoundChanged();
    void timerInClosedNotchChanged();
    void pomodoroFocusMinutesChanged();
    void pomodoroShortBreakMinutesChanged();
    void pomodoroLongBreakMinutesChanged();
    void pomodoroRoundsChanged();
    void pomodoroAutoStartChanged();
    void keepAwakeDurationChanged();
    void keepAwakeDisplayChanged();
    void clipboardHistoryChanged();
    void clipboardHistoryLimitChanged();
    void clipboardPasteAfterChoosingChanged();
    void clipboardHidePreviewsChanged();
    // One signal for the whole list; it does not say which entry was added or removed.
    void clipboardIgnoredAppsChanged();
    void showCalendarChanged();
    void calendarCountdownMinutesChanged();
    void calendarAlertAtStartChanged();
    void calendarShowAllDayChanged();
    void calendarHiddenIDsChanged();
    void showShelfChanged();
    void shelfRemovesAfterDragOutChanged();
    void betaUpdatesChanged();
    void simulateNotchChanged();
    void forceNowPlayingFallbackChanged();

private:
    // Index into the table of names in keyName(), so the enumerators must start at 0, stay without
    // explicit values and follow the order of that table. The numbers are not stored, only the
    // names, so entries can be moved as long as both lists move together.
    enum class Key {
        displayMode,
        openOnHover,
        hoverDelay,
        hapticFeedback,
        hideInFullscreen,
        hideFromScreenCapture,
        scrollForVolume,
        swipeToSkip,
        showVolumeHUD,
        useNotchForMediaKeys,
        showCapsLock,
        keepShowingCapsLock,
        showConnectedDevices,
        warnLowAccessoryBattery,
        showBattery,
        showPrivacyIndicators,
        showTransfers,
        showClaudeCode,
        claudePeekWhenDone,
        claudeAnswerInNotch,
        claudeSoundNeedsInput,
        claudeSoundDone,
        claudeShowDetails,
        claudeIncludeScripted,
        showTimer,
        timerSound,
        timerInClosedNotch,
        pomodoroFocusMinutes,
        pomodoroShortBreakMinutes,
        pomodoroLongBreakMinutes,
        pomodoroRounds,
        pomodoroAutoStart,
        keepAwakeDuration,
        keepAwakeDisplay,
        clipboardHistory,
        clipboardHistoryLimit,
        clipboardPasteAfterChoosing,
        clipboardHidePreviews,
        clipboardIgnoredApps,
        showCalendar,
        calendarCountdownMinutes,
        calendarAlertAtStart,
        calendarShowAllDay,
        calendarHiddenIDs,
        showShelf,
        shelfRemovesAfterDragOut,
        betaUpdates,
        simulateNotch,
        forceNowPlayingFallback
    };
    // The key must be a real enumerator, as its value indexes the table without a range check.
    static QString keyName(Key key);
    static QStringList defaultClipboardIgnoredApps() { return clipboardIgnoredAppsDefault(); }

    // Compares, updates and announces one setting. It is defined in the source file, which is
    // enough because the setters there are its users; a setter written inline in this header would
    // leave other source files without a definition to link. T is deduced from both member and
    // value, so the two must have exactly the same type.
    template <class T> void assign(T& member, const T& value, Key key, void (AppSettings::*changed)());
    // Fills one field during construction. It expects the defaults to be registered already and
    // writes the member without comparing or signalling, so calling it later would change a value
    // without the observers hearing of it.
    template <class T> void read(Key key, const QVariantMap& registered, T& member);

    // Not owned. It has to outlive this object, because each changed setting is written through it
    // at once.
    UserDefaults& defaults_;
    // The empty braces zero the fields until the constructor body has read the real values; they
    // are not the defaults, which stand in registeredDefaults(). openOnHover_, for example, is
    // false here but registered as true.
    DisplayMode displayMode_{};
    bool openOnHover_{};
    // The one double among the fields, and so the one for which NaN and -0.0 matter in assign().
    double hoverDelay_{};
    bool hapticFeedback_{};
    bool hideInFullscreen_{};
    bool hideFromScreenCapture_{};
    bool scrollForVolume_{};
    bool swipeToSkip_{};
    bool showVolumeHUD_{};
    bool useNotchForMediaKeys_{};
    bool showCapsLock_{};
    bool keepShowingCapsLock_{};
    bool showConnectedDevices_{};
    bool warnLowAccessoryBattery_{};
    bool showBattery_{};
    bool showPrivacyIndicators_{};
    bool showTransfers_{};
    bool showClaudeCode_{};
    bool claudePeekWhenDone_{};
    bool claudeAnswerInNotch_{};
    bool claudeSoundNeedsInput_{};
    bool claudeSoundDone_{};
    bool claudeShowDetails_{};
    bool claudeIncludeScripted_{};
    bool showTimer_{};
    // Held as an enumerator here but as a string in the defaults; displayMode_ and
    // keepAwakeDuration_ work the same way.
    TimerSound timerSound_{};
    bool timerInClosedNotch_{};
    // The type of the field decides which branch read() takes, so a field changed from qint64 to
    // int would fall into the enumeration branch.
    qint64 pomodoroFocusMinutes_{};
    qint64 pomodoroShortBreakMinutes_{};
    qint64 pomodoroLongBreakMinutes_{};
    qint64 pomodoroRounds_{};
    bool pomodoroAutoStart_{};
    KeepAwakeDuration keepAwakeDuration_{};
    bool keepAwakeDisplay_{};
    bool clipboardHistory_{};
    qint64 clipboardHistoryLimit_{};
    bool clipboardPasteAfterChoosing_{};
    bool clipboardHidePreviews_{};
    // QStringList is implicitly shared, so the getter's copy costs little more than a reference
    // count until one side is changed.
    QStringList clipboardIgnoredApps_{};
    bool showCalendar_{};
    qint64 calendarCountdownMinutes_{};
    bool calendarAlertAtStart_{};
    bool calendarShowAllDay_{};
    QStringList calendarHiddenIDs_{};
    bool showShelf_{};
    bool shelfRemovesAfterDragOut_{};
    bool betaUpdates_{};
    bool simulateNotch_{};
    bool forceNowPlayingFallback_{};
};

} // namespace tavik
