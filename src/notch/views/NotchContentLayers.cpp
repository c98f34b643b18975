/*
 * Turns each new content into fades between rows of a list model. show() matches the content to a
 * layer by key, sends that layer's presence towards 1 and the others' towards 0, and appends a row
 * when no key matches. advance() steps the presences and finish() ends their motion, while data()
 * derives opacity, blur and scale from them whenever a view asks. All three changing calls end in
 * removeGone(), which drops a leaving row once its presence has come to rest.
 */
#include "NotchContentLayers.h"

#include <algorithm>

namespace tavik {

namespace {

// A spring can carry a value past its target, so what is shown is held within 0 to 1.
double unit(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

const QList<int> kMotionRoles{NotchContentLayers::MinimalOpacityRole, NotchContentLayers::LayerOpacityRole,
    NotchContentLayers::LayerBlurRole, NotchContentLayers::LayerScaleRole};

} // namespace

NotchContentLayers::NotchContentLayers(QObject* parent) : QAbstractListModel(parent) {}

int NotchContentLayers::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(layers_.size());
}

QHash<int, QByteArray> NotchContentLayers::roleNames() const
{
    return {
        {KindRole, "kind"},
        {KeyRole, "key"},
        {ActivityRole, "activity"},
        {CompactRole, "compact"},
        {LayoutRole, "layout"},
        {HasMinimalRole, "hasMinimal"},
        {MinimalRole, "minimal"},
        {MinimalOpacityRole, "minimalOpacity"},
        {LayerOpacityRole, "layerOpacity"},
        {LayerBlurRole, "layerBlur"},
        {LayerScaleRole, "layerScale"},
        {LeavingRole, "leaving"},
    };
}

QVariant NotchContentLayers::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Layer& layer = layers_[size_t(index.row())];
    const double p = unit(layer.presence.value());
    switch (role) {
    case KindRole: return QVariant::fromValue(layer.kind);
    case KeyRole: return layer.key;
    case ActivityRole: return layer.activity ? QVariant::fromValue(*layer.activity) : QVariant();
    case CompactRole: return layer.activity ? QVariant::fromValue(layer.activity->compact) : QVariant();
    case LayoutRole: return QVariant::fromValue(layer.layout);
    case HasMinimalRole: return layer.minimal.has_value();
    case MinimalRole: return layer.minimal ? QVariant::fromValue(*layer.minimal) : QVariant();
    case MinimalOpacityRole: return unit(layer.minimalPresence.value());
    case LayerOpacityRole: return p;
    // At p = 0.25 a peek or an open layer is blurred by 0.75 * 8 = 6; closed rows only fade.
    case LayerBlurRole: return layer.kind == NotchForm::Closed ? 0.0 : (1 - p) * kReplaceBlur;
    case LayerScaleRole: {
        if (layer.kind == NotchForm::Closed)
            return 1.0;
        // At p = 0.5 a peek has the scale 0.9 + 0.1 * 0.5 = 0.95. The open notch multiplies that
        // by 0.94 + 0.06 * 0.5 = 0.97, which gives 0.9215.
        const double replaced = kReplaceScale + (1 - kReplaceScale) * p;
        return layer.kind == NotchForm::Open ? replaced * (kOpenScale + (1 - kOpenScale) * p) : replaced;
    }
    case LeavingRole: return layer.leaving;
    default: return {};
    }
}

QString NotchContentLayers::keyOf(const NotchContent& content)
{
    switch (content.form) {
    case NotchForm::Open: return QStringLiteral("open");
    case NotchForm::Peek: return content.top ? QStringLiteral("peek") : QString();
    case NotchForm::Closed: break;
    }
    // The prefix keeps a row's key apart from "open" and "peek", whatever the activity's id is.
    return content.top ? QStringLiteral("closed:") + content.top->id.rawValue : QString();
}

void NotchContentLayers::changed(int row, const QList<int>& roles)
{
    const QModelIndex i = index(row);
    Q_EMIT dataChanged(i, i, roles);
}

void NotchContentLayers::update(Layer& layer, const NotchContent& content, const NotchAnimation& animation)
{
    // An open layer holds no activity, so its activity and compact roles read as null.
    if (layer.kind != NotchForm::Open) {
        layer.activity = content.top;
        layer.layout = content.topLayout;
    }
    const bool wantsMinimal = layer.kind == NotchForm::Closed && content.secondary && content.secondary->minimal;
    // A view that is no longer wanted stays in place while its slot fades out, so that there is
    // still something to draw; it is dropped below only if the slot is already at rest.
    if (wantsMinimal)
        layer.minimal = content.secondary->minimal;
    layer.minimalPresence.animateTo(wantsMinimal ? 1 : 0, animation);
    if (!wantsMinimal && !layer.minimalPresence.isMoving())
        layer.minimal.reset();
}

void NotchContentLayers::show(const NotchContent& content, const NotchAnimation& animation)
{
    const QString key = keyOf(content);
    bool found = false;
    for (size_t i = 0; i < layers_.size(); ++i) {
        Layer& layer = layers_[i];
        // A layer that is still fading out matches too: it turns back from its present opacity,
        // and no second row with the same key is added.
        if (layer.key == key) {
            found = true;
            layer.leaving = false;
            update(layer, content, animation);
            layer.presence.animateTo(1, animation);
        } else if (!layer.leaving) {
            // The target 0 is set once, on starting to leave. Until its key returns, the layer is
            // not updated and fades out with the data it last had.
            layer.leaving = true;
            layer.presence.animateTo(0, animation);
        }
        // An empty role list tells views that every role may have changed.
        changed(int(i), {});
    }
    if (!found && !key.isEmpty()) {
        const int row = int(layers_.size());
        beginInsertRows({}, row, row);
        Layer layer;
        layer.key = key;
        layer.kind = content.form;
        update(layer, content, NotchAnimation::none());
        // A new row with its second activity shows both at once; the row itself comes in.
        layer.presence.animateTo(1, animation);
        layers_.push_back(std::move(layer));
        endInsertRows();
        Q_EMIT countChanged();
    }
    removeGone();
}

void NotchContentLayers::advance(double seconds)
{
    for (size_t i = 0; i < layers_.size(); ++i) {
        Layer& layer = layers_[i];
        if (!layer.presence.isMoving() && !layer.minimalPresence.isMoving())
            continue;
        layer.presence.advance(seconds);
        layer.minimalPresence.advance(seconds);
        QList<int> roles = kMotionRoles;
        // Once the slot has faded out its view goes, and the two roles that depend on the view
        // have to be announced along with the motion.
        if (layer.minimal && !layer.minimalPresence.isMoving() && layer.minimalPresence.target() == 0) {
            layer.minimal.reset();
            roles << HasMinimalRole << MinimalRole;
        }
        changed(int(i), roles);
    }
    // Removal waits for the end of the loop, because erasing inside it would shift the rows still
    // to be visited.
    removeGone();
}

void NotchContentLayers::finish()
{
    for (size_t i = 0; i < layers_.size(); ++i) {
        Layer& layer = layers_[i];
        layer.presence.finish();
        layer.minimalPresence.finish();
        if (layer.minimalPresence.target() == 0)
            layer.minimal.reset();
        changed(int(i), {});
    }
    removeGone();
}

bool NotchContentLayers::isMoving() const
{
    return std::any_of(layers_.begin(), layers_.end(),
        [](const Layer& l) { return l.presence.isMoving() || l.minimalPresence.isMoving(); });
}

void NotchContentLayers::removeGone()
{
    bool removed = false;
    // Going from the last row down keeps the numbers of the rows still to be checked valid after
    // an erase. Only presence counts here: a minimal slot still in motion does not hold back a
    // leaving row.
    for (int row = int(layers_.size()) - 1; row >= 0; --row) {
        const Layer& layer = layers_[size_t(row)];
        if (!layer.leaving || layer.presence.isMoving())
            continue;
        beginRemoveRows({}, row, row);
        layers_.erase(layers_.begin() + row);
        endRemoveRows();
        removed = true;
    }
    if (removed)
        Q_EMIT countChanged();
}

} // namespace tavik
