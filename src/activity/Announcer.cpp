#include "Announcer.h"

#include "app/core/Log.h"

#include <QGuiApplication>

namespace tavik {

void LogAnnouncer::announce(const QString& text, int priority)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // Announced texts can name personal things (a track, an event), so they stay private.
    SharedLoggers::notch().debug("Announcement at priority %d: %{private}s", priority, text);
}

} // namespace tavik
