/*
 * Asks the desktop's settings portal over D-Bus for four values, caches the answers, and turns the
 * cache into two switches on the preferences object. start() subscribes to change signals and then
 * sends the reads; replies and signals both land in values_, from which apply() derives the
 * switches. pending_ counts the unanswered reads, so the first apply() waits for the last answer,
 * after which a watched signal is applied at once.
 */
#include "DesktopAccessibilitySettings.h"

#include "app/core/Log.h"
#include "notch/style/AccessibilityPreferences.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace tavik {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kGnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString kGnomeA11y = QStringLiteral("org.gnome.desktop.a11y.interface");
const QString kReducedMotion = QStringLiteral("reduced-motion");
const QString kContrast = QStringLiteral("contrast");
const QString kAnimations = QStringLiteral("enable-animations");
const QString kHighContrast = QStringLiteral("high-contrast");

// The newline keeps group and key apart: without it "a" with "bc" and "ab" with "c" would share
// one entry.
QString slot(const QString& group, const QString& key)
{
    return group + u'\n' + key;
}

// The portal's Read wraps the value in one variant more than its signal does.
QVariant unwrap(QVariant v)
{
    // A loop, so a value that arrives wrapped twice, once or not at all comes out plain.
    while (v.metaType() == QMetaType::fromType<QDBusVariant>())
        v = qvariant_cast<QDBusVariant>(v).variant();
    return v;
}

// Has to name the same pairs that start() reads. A pair read there but left out here would get its
// first value and then ignore its changes.
bool isWatched(const QString& group, const QString& key)
{
    return (group == kAppearance && (key == kReducedMotion || key == kContrast))
        || (group == kGnomeInterface && key == kAnimations) || (group == kGnomeA11y && key == kHighContrast);
}

} // namespace

DesktopAccessibilitySettings::DesktopAccessibilitySettings(AccessibilityPreferences& target, QDBusConnection bus,
                                                           QObject* parent)
    : QObject(parent), target_(target), bus_(std::move(bus))
{
}

void DesktopAccessibilitySettings::start()
{
    if (started_)
        return;
    // Set before the bus check, so a second call does nothing even if the first found no bus.
    started_ = true;
    if (!bus_.isConnected()) {
        SharedLoggers::app().notice("Desktop accessibility settings unavailable: %{public}s", "no session bus");
        reportedMissing_ = true;
        // Emitted before start() returns on this path, so a listener has to be connected before
        // the call.
        Q_EMIT ready();
        return;
    }
    // QtDBus finds the slot by its parameter types, and QDBusVariant is known only once registered.
    qRegisterMetaType<QDBusVariant>();
    // Subscribed before the reads go out, so a change made while they are under way is not missed.
    bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(settingChanged(QString,QString,QDBusVariant)));
    read(kAppearance, kReducedMotion);
    read(kAppearance, kContrast);
    read(kGnomeInterface, kAnimations);
    read(kGnomeA11y, kHighContrast);
}

void DesktopAccessibilitySettings::read(const QString& group, const QString& key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << group << key;
    // Replies are delivered through the event loop, so start() has counted all four reads before
    // the first answer can bring the count down.
    ++pending_;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, group, key](QDBusPendingCallWatcher* w) {
        // The watcher is the sender of this signal, so it must not be deleted during its own
        // emission.
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError()) {
            // A key the desktop does not have is normal; no portal at all is worth one line.
            const QString name = reply.error().name();
            if (!name.startsWith(QStringLiteral("org.freedesktop.portal.Error")) && !reportedMissing_) {
                reportedMissing_ = true;
                SharedLoggers::app().notice("Desktop accessibility settings unavailable: %{public}s", name);
            }
        } else {
            values_.insert(slot(group, key), unwrap(reply.argumentAt(0)));
        }
        // Failed reads count as answered too; otherwise one absent key would hold back ready() for
        // good.
        if (--pending_ == 0) {
            apply();
            Q_EMIT ready();
        }
    });
}

void DesktopAccessibilitySettings::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (!isWatched(group, key))
        return;
    values_.insert(slot(group, key), unwrap(value.variant()));
    // While first reads are outstanding the value is only stored; the last reply applies it with
    // the rest.
    if (pending_ == 0)
        apply();
}

// An empty result means the desktop gave no value, which is different from a stored false or 0:
// only the former makes apply() try the fallback key.
std::optional<QVariant> DesktopAccessibilitySettings::value(const QString& group, const QString& key) const
{
    const auto it = values_.constFind(slot(group, key));
    if (it == values_.constEnd())
        return std::nullopt;
    return *it;
}

// A switch is set only when one of its keys has a value. A freedesktop value of 0 still wins: with
// reduced-motion 0 and enable-animations false, setReduceMotion(false) is called.
void DesktopAccessibilitySettings::apply()
{
    // The freedesktop keys, where the desktop has them, speak for it; GNOME's keys otherwise.
    if (const auto motion = value(kAppearance, kReducedMotion))
        target_.setReduceMotion(motion->toUInt() == 1);
    else if (const auto animations = value(kGnomeInterface, kAnimations))
        target_.setReduceMotion(!animations->toBool());

    if (const auto contrast = value(kAppearance, kContrast))
        target_.setIncreaseContrast(contrast->toUInt() == 1);
    else if (const auto high = value(kGnomeA11y, kHighContrast))
        target_.setIncreaseContrast(high->toBool());
}

} // namespace tavik
