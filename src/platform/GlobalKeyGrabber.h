#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QString>

#include <memory>

namespace tavik {

// Keys pressed while any application has the keyboard.
class GlobalKeyGrabber : public QObject {
    Q_OBJECT

public:
    enum class Result { Grabbed, Unavailable, Taken, UnknownKey };
    Q_ENUM(Result)

    using QObject::QObject;

    // Why no grab is possible on this session; empty when grabs are.
    virtual QString unavailableReason() const = 0;
    // Grabs a key with its modifiers under an id of the caller's choosing, replacing any grab
    // that id had. Taken: another application holds that combination.
    virtual Result grab(int id, QKeyCombination key) = 0;
    virtual void ungrab(int id) = 0;

Q_SIGNALS:
    // The key went down; time is the server's time of the press. Auto-repeat does not repeat it.
    void pressed(int id, quint32 time);
};

// Passive grabs on the X root window; unavailable off X11.
std::unique_ptr<GlobalKeyGrabber> makeGlobalKeyGrabber();

} // namespace tavik
