#pragma once

#include <QObject>

#include <memory>

namespace tavik {

// Whether a compositing manager runs, so that the transparent parts of a window show what lies
// below it; without one they show black. Followed while the app runs.
class CompositingManager : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual bool isRunning() const = 0;

Q_SIGNALS:
    void runningChanged(bool running);
};

// On X11: whether some client owns the selection _NET_WM_CM_S<n> of the default screen n,
// followed through XFixes selection notices on a connection of our own. Elsewhere (Wayland,
// offscreen) every window is composited.
std::unique_ptr<CompositingManager> makeCompositingManager(QObject* parent = nullptr);

} // namespace tavik
