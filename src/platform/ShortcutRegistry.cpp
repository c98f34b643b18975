/*
 * Stores a key per name in the user defaults and joins it to an in-memory handler through a grab
 * id. setShortcut and onKeyDown both end in apply, which reads the key back from the defaults and
 * then grabs or releases it. A press comes back from the grabber as an id, which pressed matches
 * to an entry. An entry exists only once onKeyDown has run for its name, so a key set before that
 * is stored but not grabbed.
 */
#include "ShortcutRegistry.h"

#include "GlobalKeyGrabber.h"
#include "app/core/Log.h"
#include "app/core/UserDefaults.h"

#include <QKeySequence>

namespace tavik {

ShortcutRegistry::ShortcutRegistry(UserDefaults& defaults, GlobalKeyGrabber& grabber, QObject* parent)
    : QObject(parent), defaults_(defaults), grabber_(grabber)
{
    connect(&grabber_, &GlobalKeyGrabber::pressed, this, &ShortcutRegistry::pressed);
}

QString ShortcutRegistry::defaultsKey(const QString& name) { return QStringLiteral("Shortcut.") + name; }

std::optional<QKeyCombination> ShortcutRegistry::shortcut(const QString& name) const
{
    const auto text = defaults_.stringForKey(defaultsKey(name));
    if (!text)
        return std::nullopt;
    const QKeySequence sequence = QKeySequence::fromString(*text, QKeySequence::PortableText);
    // Empty text counts 0 and a chord such as "Ctrl+K, Ctrl+C" counts 2; a grab takes one
    // combination, so both read as no key. The count is tested first because sequence[0] needs an
    // element.
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
        return std::nullopt;
    return sequence[0];
}

void ShortcutRegistry::setShortcut(const QString& name, std::optional<QKeyCombination> key)
{
    if (key)
        defaults_.setString(defaultsKey(name), QKeySequence(*key).toString(QKeySequence::PortableText));
    else
        defaults_.removeObject(defaultsKey(name));
    // The defaults must be written before this, since apply reads the key from them and not from
    // the argument.
    if (const auto it = entries_.find(name); it != entries_.end())
        apply(name, *it);
}

void ShortcutRegistry::onKeyDown(const QString& name, Handler handler)
{
    auto it = entries_.find(name);
    // A later call for the same name keeps the entry and its id, so the new handler takes over the
    // same grab.
    if (it == entries_.end())
        it = entries_.insert(name, Entry{nextID_++, {}, false});
    it->handler = std::move(handler);
    const QString reason = grabber_.unavailableReason();
    // The entry and its handler stay in place, so a later setShortcut still tries to grab.
    if (!reason.isEmpty()) {
        SharedLoggers::app().notice("Global shortcuts are not available (%{public}s); \"%{public}s\" stays unregistered", reason, name);
        return;
    }
    apply(name, *it);
}

bool ShortcutRegistry::isRegistered(const QString& name) const
{
    const auto it = entries_.constFind(name);
    return it != entries_.cend() && it->grabbed;
}

void ShortcutRegistry::apply(const QString& name, Entry& entry)
{
    // Reset first, so that each outcome except Grabbed leaves isRegistered false, including a key
    // that was grabbed before this call.
    entry.grabbed = false;
    const auto key = shortcut(name);
    if (!key) {
        grabber_.ungrab(entry.id);
        return;
    }
    const QString text = QKeySequence(*key).toString(QKeySequence::PortableText);
    switch (grabber_.grab(entry.id, *key)) {
    case GlobalKeyGrabber::Result::Grabbed:
        entry.grabbed = true;
        break;
    case GlobalKeyGrabber::Result::Taken:
        SharedLoggers::app().error("The shortcut %{public}s for \"%{public}s\" is taken by another application", text, name);
        break;
    case GlobalKeyGrabber::Result::UnknownKey:
        SharedLoggers::app().error("The shortcut %{public}s for \"%{public}s\" has no key on this keyboard", text, name);
        break;
    case GlobalKeyGrabber::Result::Unavailable:
        break;
    }
}

void ShortcutRegistry::pressed(int id, quint32 time)
{
    for (const Entry& e : std::as_const(entries_))
        if (e.id == id && e.handler) {
            // A copy: the handler may replace itself.
            const Handler handler = e.handler;
            handler(time);
            return;
        }
}

} // namespace tavik
