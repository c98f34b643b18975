#pragma once

#include <QKeyCombination>

#include <optional>

class QKeyEvent;

namespace tavik::x11 {

// The X keysym of a Qt key: Latin-1 characters (letters as their lower-case keysym), function,
// editing and cursor keys, and the media keys. None for keys with no keysym we know.
std::optional<quint32> keysymForKey(Qt::Key key);

// Caps Lock as the X server reports it in a key event's native state. Qt's modifiers leave it
// out.
bool hasCapsLock(const QKeyEvent& event);

} // namespace tavik::x11
