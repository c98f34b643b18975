/*
 * Translates Qt key codes to X keysyms, by arithmetic for the contiguous ranges and by a table for
 * the rest, and reads Caps Lock from a key event's native modifier bits. Letters are tested before
 * the Latin-1 range, because Qt's letter codes are the upper-case ones and that range would pass
 * them through unchanged.
 */
#include "X11Keys.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <xcb/xcb.h>

namespace tavik::x11 {

std::optional<quint32> keysymForKey(Qt::Key key)
{
    const int k = int(key);
    // Key_C lies two past Key_A and gives 'c', 0x63.
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return quint32(k - Qt::Key_A + 'a');
    // Qt's codes of the other printable Latin-1 characters are their code points, as the keysyms.
    if ((k >= 0x20 && k <= 0x7e) || (k >= 0xa0 && k <= 0xff))
        return quint32(k);
    // Both sides number the function keys in sequence, so F5 gives 0xffbe + 4 = 0xffc2.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F35)
        return quint32(0xffbe + (k - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Escape: return 0xff1b;
    case Qt::Key_Tab: return 0xff09;
    case Qt::Key_Backspace: return 0xff08;
    case Qt::Key_Return: return 0xff0d;
    // Qt's Enter is the one on the keypad and has a keysym apart from Return's.
    case Qt::Key_Enter: return 0xff8d;
    case Qt::Key_Insert: return 0xff63;
    case Qt::Key_Delete: return 0xffff;
    case Qt::Key_Pause: return 0xff13;
    case Qt::Key_Print: return 0xff61;
    case Qt::Key_Home: return 0xff50;
    case Qt::Key_End: return 0xff57;
    case Qt::Key_Left: return 0xff51;
    case Qt::Key_Up: return 0xff52;
    case Qt::Key_Right: return 0xff53;
    case Qt::Key_Down: return 0xff54;
    case Qt::Key_PageUp: return 0xff55;
    case Qt::Key_PageDown: return 0xff56;
    case Qt::Key_VolumeDown: return 0x1008ff11;
    case Qt::Key_VolumeMute: return 0x1008ff12;
    case Qt::Key_VolumeUp: return 0x1008ff13;
    case Qt::Key_MediaPlay: return 0x1008ff14;
    case Qt::Key_MediaStop: return 0x1008ff15;
    case Qt::Key_MediaPrevious: return 0x1008ff16;
    case Qt::Key_MediaNext: return 0x1008ff17;
    default: return std::nullopt;
    }
}

bool hasCapsLock(const QKeyEvent& event)
{
    // Only xcb fills the native state with the X core modifier mask.
    return QGuiApplication::platformName() == u"xcb" && (event.nativeModifiers() & XCB_MOD_MASK_LOCK);
}

} // namespace tavik::x11
