#pragma once

#include "activity/CompactLayout.h"
#include "activity/LiveActivity.h"
#include "notch/style/NotchFormStyle.h"
#include "notch/views/NotchAnimation.h"
#include "notch/views/NotchContentLayers.h"

#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavik {

class NotchViewModel;

// What the notch's root view shows, read from the panel's view model and its activity center:
// the form, the size, radii, shadow and rim of the notch and the content layers, and how each
// change moves. The changes that reach it while the main loop is busy are taken together, once
// it is free again, as one change; that change picks its animation by what it changed: the form's
// springs (or a short ease with Reduce Motion), those of a new top or second activity, of
// hovering and of a drag nearby, the first of these that changed winning; anything else jumps.
// The shown values then move there frame by frame (advance).
class NotchRootState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The panel's NotchViewModel.
    Q_PROPERTY(QObject* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(QObject* animationNamespace READ animationNamespace WRITE setAnimationNamespace NOTIFY animationNamespaceChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    // The width of the view the notch hangs in, centred at its top.
    Q_PROPERTY(qreal containerWidth READ containerWidth WRITE setContainerWidth NOTIFY outlineChanged)

    Q_PROPERTY(tavik::NotchFormStyles::Form form READ form NOTIFY targetChanged)
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY targetChanged)
    Q_PROPERTY(QSizeF size READ size NOTIFY targetChanged)
    Q_PROPERTY(QSizeF closedSize READ closedSize NOTIFY targetChanged)
    Q_PROPERTY(tavik::NotchFormStyle formStyle READ formStyle NOTIFY targetChanged)
    Q_PROPERTY(QString topId READ topId NOTIFY targetChanged)
    Q_PROPERTY(QString secondaryId READ secondaryId NOTIFY targetChanged)

    // The values on screen, moving towards those of the form.
    // The current size: the notch's body below its flares.
    Q_PROPERTY(qreal currentWidth READ currentWidth NOTIFY presentationChanged)
    Q_PROPERTY(qreal currentHeight READ currentHeight NOTIFY presentationChanged)
    Q_PROPERTY(qreal topCornerRadius READ topCornerRadius NOTIFY presentationChanged)
    Q_PROPERTY(qreal bottomCornerRadius READ bottomCornerRadius NOTIFY presentationChanged)
    Q_PROPERTY(qreal shadowOpacity READ shadowOpacity NOTIFY presentationChanged)
    Q_PROPERTY(qreal shadowRadius READ shadowRadius NOTIFY presentationChanged)
    Q_PROPERTY(qreal shadowOffsetY READ shadowOffsetY NOTIFY presentationChanged)
    Q_PROPERTY(qreal rimOpacity READ rimOpacity NOTIFY presentationChanged)
    // The frame of the notch in the container: the width plus the two top flares, at the top centre.
    Q_PROPERTY(QRectF notchRect READ notchRect NOTIFY outlineChanged)

    Q_PROPERTY(tavik::NotchContentLayers* layers READ layers CONSTANT)
    Q_PROPERTY(bool animating READ isAnimating NOTIFY animatingChanged)

public:
    using Form = NotchFormStyles::Form;

    explicit NotchRootState(QObject* parent = nullptr);
    ~NotchRootState() override;

    QObject* viewModel() const;
    void setViewModel(QObject* model);
    QObject* animationNamespace() const { return namespace_; }
    void setAnimationNamespace(QObject* ns);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);
    qreal containerWidth() const { return containerWidth_; }
    void setContainerWidth(qreal width);

    Form form() const { return watched_.form; }
    bool isOpen() const { return watched_.form == Form::Open; }
    QSizeF size() const { return size_; }
    QSizeF closedSize() const { return closedSize_; }
    NotchFormStyle formStyle() const { return style_; }
    QString topId() const { return watched_.topId.value_or(QString()); }
    QString secondaryId() const { return watched_.secondaryId.value_or(QString()); }
    // The animation the last change picked.
    NotchAnimation lastAnimation() const { return lastAnimation_; }
    // Takes in the changes still waiting for the main loop.
    void refreshNow();

    qreal currentWidth() const { return values_[Width].value(); }
    qreal currentHeight() const { return values_[Height].value(); }
    qreal topCornerRadius() const { return values_[Top].value(); }
    qreal bottomCornerRadius() const { return values_[Bottom].value(); }
    qreal shadowOpacity() const { return values_[ShadowOpacity].value(); }
    qreal shadowRadius() const { return values_[ShadowRadius].value(); }
    qreal shadowOffsetY() const { return values_[ShadowOffsetY].value(); }
    qreal rimOpacity() const { return values_[RimOpacity].value(); }
    QRectF notchRect() const;
    // The outline of the notch in the container's coordinates, as it shows now.
    QPainterPath outline() const;

    NotchContentLayers* layers() const { return layers_; }
    bool isAnimating() const { return animating_; }

    // The layout the notch gives an activity's compact view: the closed notch's width and height,
    // each wing as wide as the notch is high plus the activity's extra, and this notch's namespace.
    CompactLayout compactLayout(const LiveActivity& activity) const;

    // Moves the shown values on by the seconds since the last frame.
    Q_INVOKABLE void advance(double seconds);
    // Shows the targets at once.
    Q_INVOKABLE void finish();

Q_SIGNALS:
    void viewModelChanged();
    void animationNamespaceChanged();
    void reduceMotionChanged();
    void targetChanged();
    void presentationChanged();
    void outlineChanged();
    void animatingChanged();

private:
    // The values whose changes pick an animation.
    struct Watched {
        Form form = Form::Closed;
        std::optional<QString> topId;
        std::optional<QString> secondaryId;
        bool hovering = false;
        bool dragNearby = false;

        bool operator==(const Watched&) const = default;
    };
    enum Value { Width, Height, Top, Bottom, ShadowOpacity, ShadowRadius, ShadowOffsetY, RimOpacity, ValueCount };

    NotchAnimation animationFor(const Watched& before, const Watched& now) const;
    void scheduleRefresh();
    void refresh();
    void updateAnimating();

    QPointer<NotchViewModel> model_;
    QPointer<QObject> namespace_;
    bool reduceMotion_ = false;
    qreal containerWidth_ = 0;
    bool shown_ = false; // whether anything was shown yet: the first state shows at once
    bool refreshPending_ = false;
    Watched watched_;
    QSizeF size_;
    QSizeF closedSize_;
    NotchFormStyle style_;
    NotchAnimation lastAnimation_;
    AnimatedValue values_[ValueCount] = {
        AnimatedValue(0, 0.05), AnimatedValue(0, 0.05), AnimatedValue(0, 0.05), AnimatedValue(0, 0.05),
        AnimatedValue(0, 0.002), AnimatedValue(0, 0.05), AnimatedValue(0, 0.05), AnimatedValue(0, 0.002),
    };
    NotchContentLayers* layers_;
    bool animating_ = false;
};

} // namespace tavik
