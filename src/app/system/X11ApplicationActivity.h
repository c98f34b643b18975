#pragma once

#include "ApplicationActivitySource.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

class QSocketNotifier;
struct xcb_connection_t;

namespace tavik {

// The frontmost application on X11: the process of the window named by the root window's
// _NET_ACTIVE_WINDOW (through its _NET_WM_PID), seen through PropertyNotify, and its exit seen
// through a pidfd. An application's id is its desktop-file id when it was launched from one,
// else the name of its executable.
class X11ApplicationActivity final : public QObject, public ApplicationActivitySource {
    Q_OBJECT

public:
    // An empty display name connects to $DISPLAY.
    explicit X11ApplicationActivity(NotificationCenter& center = NotificationCenter::workspaceCenter(),
        const QString& display = {}, QObject* parent = nullptr);
    ~X11ApplicationActivity() override;

    bool isConnected() const { return notifier_ != nullptr; }
    NotificationCenter& notificationCenter() override { return center_; }
    std::optional<RunningApplication> frontmostApplication() const override { return frontmost_; }

    // The application id of a running process, read from "<procRoot>/<pid>".
    static std::optional<QString> applicationID(qint64 pid, const QString& procRoot = QStringLiteral("/proc"));

private:
    struct ExitWatch {
        int pidfd = -1;
        QSocketNotifier* notifier = nullptr;
        RunningApplication app;
    };

    void readEvents();
    void activeWindowChanged(bool post);
    std::optional<quint32> cardinalProperty(quint32 window, quint32 property, quint32 type);
    void watchExit(const RunningApplication& app);
    void processExited(qint64 pid);
    void disconnectFromServer();

    NotificationCenter& center_;
    xcb_connection_t* connection_ = nullptr;
    quint32 root_ = 0;
    quint32 activeWindowAtom_ = 0;
    quint32 pidAtom_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    quint32 activeWindow_ = 0;
    std::optional<RunningApplication> frontmost_;
    QHash<qint64, ExitWatch> watches_;
};

} // namespace tavik
