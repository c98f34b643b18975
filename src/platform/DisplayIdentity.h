#pragma once

#include <QString>

#include <optional>

class QScreen;

namespace tavik {

// The identity of a screen's output: its RandR output id where the X server has RandR, else a
// stable hash of the screen's name and serial number.
std::optional<quint32> displayID(const QScreen* screen);
quint32 displayIDFromName(const QString& name, const QString& serialNumber);

} // namespace tavik
