#pragma once

#include <QHash>
#include <QKeyCombination>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace tavik {

class GlobalKeyGrabber;
class UserDefaults;

// Named global keyboard shortcuts. The key recorded for a name is kept in the user defaults
// under "Shortcut.<name>" as Qt's portable key text ("Ctrl+Alt+N"); a name has no key until one
// is recorded. A handler runs when its name's key goes down.
class ShortcutRegistry final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(quint32 time)>;

    ShortcutRegistry(UserDefaults& defaults, GlobalKeyGrabber& grabber, QObject* parent = nullptr);

    static QString defaultsKey(const QString& name);

    // The recorded key; none when nothing or something unreadable is stored.
    std::optional<QKeyCombination> shortcut(const QString& name) const;
    // Records (or with none clears) the key and grabs it for the name's handler.
    void setShortcut(const QString& name, std::optional<QKeyCombination> key);
    // Installs the name's handler and grabs its key, if one is recorded.
    void onKeyDown(const QString& name, Handler handler);
    // The name's key is grabbed now.
    bool isRegistered(const QString& name) const;

private:
    struct Entry {
        int id = 0;
        Handler handler;
        bool grabbed = false;
    };
    void apply(const QString& name, Entry& entry);
    void pressed(int id, quint32 time);

    UserDefaults& defaults_;
    GlobalKeyGrabber& grabber_;
    QHash<QString, Entry> entries_;
    int nextID_ = 1;
};

} // namespace tavik
