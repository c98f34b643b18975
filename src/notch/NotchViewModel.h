#pragma once

#include "activity/NotchDropTarget.h"
#include "app/core/Scheduler.h"
#include "notch/Haptics.h"
#include "notch/NotchGeometry.h"
#include "notch/NotchGestures.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

#include <functional>
#include <optional>

namespace tavik {

class ActivityCenter;
class AppSettings;

// The state of one screen's notch: open or not, hovered, a wanted drag nearby, where it sits,
// the selected tab and the direction of the last tab change. It decides the size of each form,
// the rectangle in which the pointer counts as over it, the delayed open and close, the tab on
// opening, and what a scroll over it does. Positions are Qt's global coordinates.
class NotchViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY isOpenChanged)
    Q_PROPERTY(bool isHovering READ isHovering NOTIFY isHoveringChanged)
    Q_PROPERTY(bool isDragNearby READ isDragNearby NOTIFY isDragNearbyChanged)
    Q_PROPERTY(QString selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(bool slidesForward READ slidesForward NOTIFY slidesForwardChanged)
    Q_PROPERTY(State state READ state NOTIFY formChanged)
    Q_PROPERTY(QSizeF size READ size NOTIFY formChanged)
    Q_PROPERTY(QSizeF closedSize READ closedSize NOTIFY geometryChanged)
    Q_PROPERTY(tavik::NotchGeometry::Kind kind READ kind NOTIFY geometryChanged)
    // Set while one of the notch's own menus is open: the pointer leaving then closes nothing.
    Q_PROPERTY(bool holdsOpen READ holdsOpen WRITE setHoldsOpen NOTIFY holdsOpenChanged)

public:
    enum class State { Closed, Peek, Open };
    Q_ENUM(State)

    static constexpr double kDragNearbyInset = -120;
    static constexpr double kHoverInset = -6;
    static constexpr Duration kCloseDelay = std::chrono::milliseconds(150);
    static constexpr Duration kKeepTabAfterClose = std::chrono::seconds(60);

    NotchViewModel(const NotchGeometry& geometry, AppSettings& settings, ActivityCenter& activities, Scheduler& scheduler,
        HapticPerformer& haptics = HapticPerformer::none(), QObject* parent = nullptr);
    ~NotchViewModel() override;

    bool isOpen() const { return isOpen_; }
    bool isHovering() const { return isHovering_; }
    bool isDragNearby() const { return isDragNearby_; }
    const NotchGeometry& geometry() const { return geometry_; }
    void setGeometry(const NotchGeometry& geometry);
    QSizeF closedSize() const { return geometry_.closedSize; }
    NotchGeometry::Kind kind() const { return geometry_.kind; }
    QString selectedTab() const { return selectedTab_; }
    // Stored as given, unchecked against the tab list.
    void setSelectedTab(const QString& tab);
    bool slidesForward() const { return slidesForward_; }
    bool holdsOpen() const { return holdsOpen_; }
    void setHoldsOpen(bool hold);
    ActivityCenter& activities() const { return activities_; }

    State state() const;
    QSizeF size() const;
    // The frame of the notch's shape on the screen grown (negative inset) or shrunk by the inset.
    QRectF hitRect(double inset) const;
    QStringList tabIDs() const;
    // The selected tab when it is visible, else "home".
    QString currentTab() const;

    void mouseMoved(NotchDropTarget::Interest interest, QPointF pointer);
    Q_INVOKABLE void open();
    Q_INVOKABLE void close();
    Q_INVOKABLE void select(const QString& tabID);
    Q_INVOKABLE void cycleTab(int step);
    // True when the scroll was consumed.
    bool scroll(const NotchGestures::Sample& sample);

    // Opens the settings window; the window controller installs it.
    std::function<void()> openSettings = [] {};
    Q_INVOKABLE void requestSettings() const
    {
        if (openSettings)
            openSettings();
    }

Q_SIGNALS:
    void isOpenChanged();
    void isHoveringChanged();
    void isDragNearbyChanged();
    void geometryChanged();
    void selectedTabChanged();
    void slidesForwardChanged();
    void holdsOpenChanged();
    // The state or the size may have changed.
    void formChanged();

private:
    void chooseTabOnOpen();
    void schedule(bool openTarget, Duration delay);
    template <class T> bool assign(T& member, const T& value, void (NotchViewModel::*changed)());

    AppSettings& settings_;
    ActivityCenter& activities_;
    Scheduler& scheduler_;
    HapticPerformer& haptics_;
    NotchGeometry geometry_;
    bool isOpen_ = false;
    bool isHovering_ = false;
    bool isDragNearby_ = false;
    QString selectedTab_ = QStringLiteral("home");
    bool slidesForward_ = true;
    bool holdsOpen_ = false;
    std::optional<MonoTime> closedAt_;
    ScopedTask pendingChange_;
    NotchGestures gestures_;
};

} // namespace tavik
