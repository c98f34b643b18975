#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace tavik {

// Names of the system notices the Linux sources post.
inline const QString kWorkspaceDidWakeNotification = QStringLiteral("NSWorkspaceDidWakeNotification");
inline const QString kSystemClockDidChangeNotification = QStringLiteral("NSSystemClockDidChangeNotification");
inline const QString kWorkspaceDidActivateApplicationNotification = QStringLiteral("NSWorkspaceDidActivateApplicationNotification");
inline const QString kWorkspaceDidTerminateApplicationNotification = QStringLiteral("NSWorkspaceDidTerminateApplicationNotification");
// The user-info key of the application an application notice is about.
inline const QString kWorkspaceApplicationKey = QStringLiteral("NSWorkspaceApplicationKey");

// What an application notice carries under kWorkspaceApplicationKey.
struct RunningApplication {
    std::optional<QString> bundleIdentifier; // the freedesktop application id
    qint64 processID = 0;
    bool operator==(const RunningApplication&) const = default;
};

struct Notification {
    QString name;
    QObject* object = nullptr;
    QVariantMap userInfo;
};

// Named notices posted on the main thread and delivered at once, in registration order, to the
// observers of that name. Observers may be added or removed while a notice is delivered.
class NotificationCenter final : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const Notification&)>;
    using Token = quint64;

    explicit NotificationCenter(QObject* parent = nullptr);
    ~NotificationCenter() override;

    // The app's centre for its own and system notices, and the centre of workspace notices
    // (wake, application activation and termination).
    static NotificationCenter& defaultCenter();
    static NotificationCenter& workspaceCenter();

    Token addObserver(const QString& name, Handler handler);
    void removeObserver(Token token);
    void post(const QString& name, QObject* object = nullptr, const QVariantMap& userInfo = {});

    size_t observerCount() const { return observers_.size(); }

private:
    struct Observer {
        Token token;
        QString name;
        Handler handler;
    };
    std::vector<Observer> observers_;
    Token nextToken_ = 1;
};

} // namespace tavik

Q_DECLARE_METATYPE(tavik::RunningApplication)
