#pragma once

#include "NotificationCenter.h"

#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace tavik {

// The observer registrations of one owner, removed together by removeAll() when the owner
// stops. Handlers capture their owner weakly; the holder does not keep the owner.
class NotificationObservers {
public:
    NotificationObservers() = default;
    NotificationObservers(const NotificationObservers&) = delete;
    NotificationObservers& operator=(const NotificationObservers&) = delete;
    // Dropping the holder unregisters nothing, as owners that live for the whole run expect.
    ~NotificationObservers() = default;

    void observe(const QString& name, NotificationCenter& center, std::function<void()> handler);
    // Application notices: the handler gets the application's id, or none when the notice
    // carries no running application or the application has no id.
    void observeApplications(const QString& name, std::function<void(std::optional<QString>)> handler,
        NotificationCenter& center = NotificationCenter::workspaceCenter());
    // A Qt signal (the settings store's change notice, a model's property) held the same way.
    template <class Sender, class Signal, class Handler>
    void observe(Sender* sender, Signal signal, Handler handler)
    {
        tokens_.emplace_back(QObject::connect(sender, signal, std::move(handler)));
    }

    void removeAll();
    size_t size() const { return tokens_.size(); }

private:
    struct CenterToken {
        QPointer<NotificationCenter> center;
        NotificationCenter::Token token;
    };
    std::vector<std::variant<CenterToken, QMetaObject::Connection>> tokens_;
};

} // namespace tavik
