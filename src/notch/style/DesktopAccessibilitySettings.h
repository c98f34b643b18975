#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QHash>
#include <QObject>
#include <QVariant>

#include <optional>

namespace tavik {

class AccessibilityPreferences;

// Follows the desktop's accessibility settings through the settings portal
// (org.freedesktop.portal.Settings on the session bus) and writes them into preferences:
// - Reduce Motion: "reduced-motion" of org.freedesktop.appearance (1 is reduced), else
//   GNOME's "enable-animations" of org.gnome.desktop.interface turned off;
// - Increase Contrast: "contrast" of org.freedesktop.appearance (1 is higher), else GNOME's
//   "high-contrast" of org.gnome.desktop.a11y.interface.
// The desktop has no Reduce Transparency setting, so that one keeps the preferences' value.
// Reads are asynchronous; without a bus or a portal the preferences keep their values and the
// log says so once.
class DesktopAccessibilitySettings final : public QObject {
    Q_OBJECT

public:
    explicit DesktopAccessibilitySettings(AccessibilityPreferences& target,
                                          QDBusConnection bus = QDBusConnection::sessionBus(),
                                          QObject* parent = nullptr);

    // Reads the settings once and follows their changes from then on.
    void start();
    // Every first read has answered (with a value or without).
    bool isReady() const { return pending_ == 0 && started_; }

Q_SIGNALS:
    void ready();

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& group, const QString& key);
    void apply();
    std::optional<QVariant> value(const QString& group, const QString& key) const;

    AccessibilityPreferences& target_;
    QDBusConnection bus_;
    QHash<QString, QVariant> values_; // "group\nkey" -> plain value
    int pending_ = 0;
    bool started_ = false;
    bool reportedMissing_ = false;
};

} // namespace tavik
