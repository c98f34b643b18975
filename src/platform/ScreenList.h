#pragma once

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

#include <optional>

class QScreen;

namespace tavik {

// What the notch needs to know of one screen, in Qt's global coordinates (top left, y down).
struct ScreenInfo {
    QString name;
    std::optional<quint32> displayID;
    QRectF frame;
    QRectF visibleFrame; // the work area: the frame less panels and docks
    // A camera housing in the top edge: the safe-area inset above the content and the widths of
    // the usable strips on either side. Linux reports none.
    double safeAreaTop = 0;
    std::optional<double> auxiliaryTopLeftWidth;
    std::optional<double> auxiliaryTopRightWidth;

    bool operator==(const ScreenInfo&) const = default;
};

// The screens of the desktop, told apart by display id.
class ScreenList : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual QList<ScreenInfo> screens() const = 0;
    virtual std::optional<ScreenInfo> primaryScreen() const = 0;

Q_SIGNALS:
    // A screen was added or removed, the primary screen changed, or a screen's geometry or work
    // area changed.
    void screensChanged();
};

// The screens Qt reports.
class QtScreenList final : public ScreenList {
    Q_OBJECT

public:
    explicit QtScreenList(QObject* parent = nullptr);
    QList<ScreenInfo> screens() const override;
    std::optional<ScreenInfo> primaryScreen() const override;

private:
    void watch(QScreen* screen);
};

} // namespace tavik
