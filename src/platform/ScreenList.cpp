/*
 * Describes Qt's screens as plain ScreenInfo values and signals when they may have changed. Each
 * query reads Qt afresh, so a listener to screensChanged should ask again; the signal carries no
 * details.
 */
#include "ScreenList.h"

#include "DisplayIdentity.h"

#include <QGuiApplication>
#include <QScreen>

namespace tavik {

namespace {
ScreenInfo info(const QScreen* s)
{
    ScreenInfo i;
    i.name = s->name();
    i.displayID = displayID(s);
    i.frame = s->geometry();
    i.visibleFrame = s->availableGeometry();
    return i;
}
} // namespace

QtScreenList::QtScreenList(QObject* parent) : ScreenList(parent)
{
    for (QScreen* s : QGuiApplication::screens())
        watch(s);
    // A new screen is watched before it is announced, so later geometry changes are reported too.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
        watch(s);
        Q_EMIT screensChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &ScreenList::screensChanged);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &ScreenList::screensChanged);
}

// Called once per screen. Qt drops these connections when the screen object is destroyed, so
// removal needs no counterpart.
void QtScreenList::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &ScreenList::screensChanged);
    connect(screen, &QScreen::availableGeometryChanged, this, &ScreenList::screensChanged);
}

QList<ScreenInfo> QtScreenList::screens() const
{
    QList<ScreenInfo> out;
    for (const QScreen* s : QGuiApplication::screens())
        out << info(s);
    return out;
}

std::optional<ScreenInfo> QtScreenList::primaryScreen() const
{
    if (const QScreen* s = QGuiApplication::primaryScreen())
        return info(s);
    return std::nullopt;
}

} // namespace tavik
