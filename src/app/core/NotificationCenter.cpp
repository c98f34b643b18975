/*
 * Delivers named notices synchronously: post runs the matching handlers in order of registration,
 * on the calling thread, before it returns. Nothing is locked, so callers must keep each center to
 * one thread at a time. The two shared centers hold separate observer lists.
 */
#include "NotificationCenter.h"

#include <algorithm>

namespace tavik {

NotificationCenter::NotificationCenter(QObject* parent) : QObject(parent) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter& NotificationCenter::workspaceCenter()
{
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, Handler handler)
{
    const Token token = nextToken_++;
    observers_.push_back({token, name, std::move(handler)});
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    std::erase_if(observers_, [token](const Observer& o) { return o.token == token; });
}

void NotificationCenter::post(const QString& name, QObject* object, const QVariantMap& userInfo)
{
    const Notification notification{name, object, userInfo};
    // Observers added during delivery wait for the next notice; removed ones are skipped.
    std::vector<Token> targets;
    for (const Observer& o : observers_)
        if (o.name == name)
            targets.push_back(o.token);
    for (Token token : targets) {
        // Looked up afresh for each token, because a handler may add or remove observers and so
        // invalidate iterators into the vector.
        auto it = std::find_if(observers_.begin(), observers_.end(), [token](const Observer& o) { return o.token == token; });
        if (it == observers_.end())
            continue;
        Handler handler = it->handler; // the handler may remove itself
        handler(notification);
    }
}

} // namespace tavik
