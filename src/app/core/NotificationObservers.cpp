/*
 * Wraps each registration with a center, or each Qt connection, in a token, so that one call can
 * undo them all. Handlers see only what they need: nothing, or the application id taken from the
 * notice.
 */
#include "NotificationObservers.h"

namespace tavik {

void NotificationObservers::observe(const QString& name, NotificationCenter& center, std::function<void()> handler)
{
    const auto token = center.addObserver(name, [handler = std::move(handler)](const Notification&) { handler(); });
    tokens_.emplace_back(CenterToken{&center, token});
}

void NotificationObservers::observeApplications(const QString& name, std::function<void(std::optional<QString>)> handler,
    NotificationCenter& center)
{
    const auto token = center.addObserver(name, [handler = std::move(handler)](const Notification& n) {
        const QVariant app = n.userInfo.value(kWorkspaceApplicationKey);
        // The type must match exactly; a value of another type that merely converts to
        // RunningApplication counts as no application.
        if (!app.canConvert<RunningApplication>() || app.typeId() != qMetaTypeId<RunningApplication>()) {
            handler(std::nullopt);
            return;
        }
        handler(app.value<RunningApplication>().bundleIdentifier);
    });
    tokens_.emplace_back(CenterToken{&center, token});
}

void NotificationObservers::removeAll()
{
    for (auto& t : tokens_) {
        if (auto* c = std::get_if<CenterToken>(&t)) {
            // The pointer is null once the center is destroyed, and its registrations went with
            // it.
            if (c->center)
                c->center->removeObserver(c->token);
        } else {
            QObject::disconnect(std::get<QMetaObject::Connection>(t));
        }
    }
    tokens_.clear();
}

} // namespace tavik
