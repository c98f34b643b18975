/*
 * Arbitrates one transient slot and computes, on request, what the closed notch shows. A request
 * enters through show, which presents it, queues it or lets it pre-empt the showing one. Every
 * present arms an expiry task, and both expiry and dismissal of the showing request go through
 * advance, which presents the next waiting request or empties the slot. The registries are
 * separate lists whose entries the readers filter by their tests; the slot is weighed against
 * ongoing activities in topOngoing, on which secondaryOngoing and isPeeking build.
 */
#include "ActivityCenter.h"

#include "activity/Announcer.h"
#include "activity/UndoCenter.h"

#include <QPointer>

#include <algorithm>

namespace tavik {

namespace {

// Calling an empty std::function throws, so a missing test is settled before the call.
bool holds(const std::function<bool()>& test) { return !test || test(); }

template <class Entries, class Key> qsizetype indexOf(const Entries& entries, const Key& key)
{
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (key(entries[i]))
            return i;
    return -1;
}

} // namespace

// The services, scheduler and announcer are held by reference and must outlive the center; the
// undo center is a child object and is deleted with it.
ActivityCenter::ActivityCenter(AbstractNowPlayingService& nowPlaying, AbstractVolumeMonitor& volume,
    AbstractAudioOutputs& audioOutputs, Scheduler& scheduler, Announcer& announcer, QObject* parent)
    : QObject(parent)
    , nowPlaying_(nowPlaying)
    , volume_(volume)
    , audioOutputs_(audioOutputs)
    , scheduler_(scheduler)
    , announcer_(announcer)
    , undo_(new UndoCenter(scheduler, announcer, UndoCenter::kDefaultDuration, this))
{
}

ActivityCenter::~ActivityCenter() = default;

// Transient requests

void ActivityCenter::show(const LiveActivity& activity, bool peeks, const std::optional<QString>& announcement,
    std::optional<Duration> duration)
{
    const Duration fallback = activity.priority == Priority::Hud ? kHudDuration : kAlertDuration;
    Entry entry{activity, duration.value_or(fallback), peeks, announcement, scheduler_.now()};
    // The newer request supersedes a waiting one with the same id, whatever branch follows, so an
    // outdated version cannot surface later.
    removeWaiting(activity.id);

    // A request with the showing id replaces it in place even at a lower priority. Its time starts
    // afresh and the old version is not queued again.
    if (!showing_ || showing_->activity.id == activity.id) {
        present(std::move(entry));
        return;
    }
    const Priority showingPriority = showing_->activity.priority;
    if (activity.priority == Priority::Hud) {
        // A heads-up over a heads-up drops the old one.
        if (showingPriority < Priority::Hud)
            requeue(*showing_);
        present(std::move(entry));
        return;
    }
    // Equal priority waits too, so one alert does not cut another short. The queue is not sorted
    // by priority: the request goes behind everything already waiting.
    if (showingPriority >= activity.priority) {
        pushWaiting(std::move(entry), false);
        return;
    }
    // Must run before present, which overwrites the slot that requeue reads.
    requeue(*showing_);
    present(std::move(entry));
}

void ActivityCenter::dismiss(const ActivityID& id)
{
    // Clearing the queue first keeps advance from bringing up another request with the id just
    // dismissed.
    removeWaiting(id);
    if (showing_ && showing_->activity.id == id)
        advance();
}

bool ActivityCenter::isShowingOrQueued(const ActivityID& id) const
{
    return (showing_ && showing_->activity.id == id) || waitingCount_.contains(id);
}

std::optional<LiveActivity> ActivityCenter::transient() const
{
    if (!showing_)
        return std::nullopt;
    return showing_->activity;
}

QVariant ActivityCenter::transientValue() const
{
    return showing_ ? QVariant::fromValue(showing_->activity) : QVariant();
}

void ActivityCenter::present(Entry entry)
{
    // Time spent waiting does not count: the clock starts here, and requeue measures the time
    // already used from this moment.
    entry.shownAt = scheduler_.now();
    if (entry.announcement) {
        // Compared while the slot still holds the previous request. An update with the same id but
        // a different text is therefore spoken.
        const bool saidAlready = showing_ && showing_->activity.id == entry.activity.id
            && showing_->announcement == entry.announcement;
        if (!saidAlready)
            announcer_.announce(*entry.announcement, kAnnouncementPriority);
    }

    const bool peeksChanged = transientPeeks_ != entry.peeks;
    transientPeeks_ = entry.peeks;
    // Read before the entry is moved into the slot. A negative duration is armed as zero.
    const Duration duration = std::max(entry.duration, Duration::zero());
    showing_ = std::move(entry);
    const quint64 presented = ++presentCount_;
    // The QPointer covers a wake-up that comes after the center is gone, the number one that
    // belongs to an earlier present.
    expiry_ = scheduler_.after(duration, [self = QPointer(this), presented] {
        if (self && self->showing_ && self->presentCount_ == presented)
            self->advance();
    });

    // Observers hear of the new state only once it is complete, so one that shows or dismisses
    // from its handler finds a consistent slot.
    Q_EMIT transientChanged();
    if (peeksChanged)
        Q_EMIT transientPeeksChanged();
}

void ActivityCenter::requeue(const Entry& entry)
{
    if (entry.activity.priority == Priority::Hud)
        return;
    // An alert of 3 s pre-empted after 1 s returns to the front with 2 s left; pre-empted after
    // 2.8 s it has 200 ms left, under the 250 ms minimum, and is dropped.
    const Duration remaining = entry.duration - (scheduler_.now() - entry.shownAt);
    if (remaining < kMinimumRequeue)
        return;
    Entry copy = entry;
    copy.duration = remaining;
    // It was announced when first presented, so its return is silent.
    copy.announcement.reset();
    pushWaiting(std::move(copy), true);
}

void ActivityCenter::advance()
{
    // A dismissal arrives before the expiry is due, and with an empty queue no later present would
    // replace the pending task.
    expiry_.cancel();
    if (!waiting_.empty()) {
        Entry next = std::move(waiting_.front());
        waiting_.pop_front();
        auto count = waitingCount_.find(next.activity.id);
        // The count drops before present emits its signals, so an observer asking
        // isShowingOrQueued gets an answer that matches the queue.
        if (count != waitingCount_.end() && --count.value() <= 0)
            waitingCount_.erase(count);
        present(std::move(next));
        return;
    }
    const bool peeksChanged = transientPeeks_;
    showing_.reset();
    transientPeeks_ = false;
    Q_EMIT transientChanged();
    if (peeksChanged)
        Q_EMIT transientPeeksChanged();
}

void ActivityCenter::removeWaiting(const ActivityID& id)
{
    // Removing the count also tells whether the queue needs a walk; the erase below then takes out
    // every entry with the id, keeping both in step.
    if (!waitingCount_.remove(id))
        return;
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                       [&](const Entry& e) { return e.activity.id == id; }),
        waiting_.end());
}

void ActivityCenter::pushWaiting(Entry entry, bool front)
{
    // A new id starts from zero here. The id is read before the entry is moved away.
    ++waitingCount_[entry.activity.id];
    if (front)
        waiting_.push_front(std::move(entry));
    else
        waiting_.push_back(std::move(entry));
}

// Registrations

void ActivityCenter::setOngoing(const LiveActivity& activity, const std::optional<QString>& tabID,
    std::function<bool()> isActive)
{
    OngoingEntry entry{activity, tabID, std::move(isActive)};
    // Position matters because the readers settle equal priorities in favor of the earlier entry;
    // an update in place keeps that rank.
    const qsizetype i = indexOf(ongoing_, [&](const OngoingEntry& e) { return e.activity.id == activity.id; });
    if (i >= 0)
        ongoing_[i] = std::move(entry);
    else
        ongoing_.append(std::move(entry));
    Q_EMIT ongoingChanged();
}

void ActivityCenter::removeOngoing(const ActivityID& id)
{
    if (ongoing_.removeIf([&](const OngoingEntry& e) { return e.activity.id == id; }) > 0)
        Q_EMIT ongoingChanged();
}

void ActivityCenter::addTab(const NotchTab& tab, std::function<bool()> isVisible)
{
    TabEntry entry{tab, std::move(isVisible)};
    const qsizetype i = indexOf(tabEntries_, [&](const TabEntry& e) { return e.tab.id == tab.id; });
    if (i >= 0)
        tabEntries_[i] = std::move(entry);
    else
        tabEntries_.append(std::move(entry));
    Q_EMIT tabEntriesChanged();
}

void ActivityCenter::removeTab(const QString& tabID)
{
    if (tabEntries_.removeIf([&](const TabEntry& e) { return e.tab.id == tabID; }) > 0)
        Q_EMIT tabEntriesChanged();
}

void ActivityCenter::addHeaderButton(const NotchHeaderButton& button, std::function<bool()> isVisible)
{
    HeaderButtonEntry entry{button, std::move(isVisible)};
    const qsizetype i = indexOf(headerButtonEntries_, [&](const HeaderButtonEntry& e) { return e.button.id == button.id; });
    if (i >= 0)
        headerButtonEntries_[i] = std::move(entry);
    else
        headerButtonEntries_.append(std::move(entry));
    Q_EMIT headerButtonEntriesChanged();
}

// Readers. Each walks a copy of its list (an implicitly shared one, so no element is copied):
// a test that registers or removes entries while it is asked cannot pull the list from under
// the walk.

qsizetype ActivityCenter::topOngoingIndex(const QList<OngoingEntry>& entries) const
{
    qsizetype kept = -1;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const OngoingEntry& e = entries[i];
        if (!holds(e.isActive))
            continue;
        // The strict comparison keeps the earlier entry on a tie: with active entries of equal
        // priority at 1 and 2, the result is 1. It is -1 when none is active.
        if (kept < 0 || e.activity.priority > entries[kept].activity.priority)
            kept = i;
    }
    return kept;
}

std::optional<LiveActivity> ActivityCenter::topOngoing() const
{
    const QList<OngoingEntry> entries = ongoing_;
    const qsizetype kept = topOngoingIndex(entries);
    // On equal priority the transient wins over the ongoing activity.
    if (showing_ && (kept < 0 || showing_->activity.priority >= entries[kept].activity.priority))
        return showing_->activity;
    if (kept < 0)
        return std::nullopt;
    return entries[kept].activity;
}

std::optional<LiveActivity> ActivityCenter::secondaryOngoing() const
{
    const std::optional<LiveActivity> top = topOngoing();
    if (!top)
        return std::nullopt;
    const QList<OngoingEntry> entries = ongoing_;
    const OngoingEntry* kept = nullptr;
    for (const OngoingEntry& e : entries) {
        // Excluding by id leaves the best ongoing activity eligible when a transient holds the top
        // place. The test comes last, so it is not run for entries already ruled out.
        if (e.activity.id == top->id || !e.activity.minimal || !holds(e.isActive))
            continue;
        if (!kept || e.activity.priority > kept->activity.priority)
            kept = &e;
    }
    if (!kept)
        return std::nullopt;
    return kept->activity;
}

QList<NotchTab> ActivityCenter::visibleTabs() const
{
    const QList<TabEntry> entries = tabEntries_;
    QList<NotchTab> normal;
    QList<NotchTab> brief;
    for (const TabEntry& e : entries) {
        if (holds(e.isVisible))
            (e.tab.isBrief ? brief : normal).append(e.tab);
    }
    normal.append(std::move(brief));
    return normal;
}

QList<NotchHeaderButton> ActivityCenter::visibleHeaderButtons() const
{
    const QList<HeaderButtonEntry> entries = headerButtonEntries_;
    QList<NotchHeaderButton> visible;
    for (const HeaderButtonEntry& e : entries) {
        if (holds(e.isVisible))
            visible.append(e.button);
    }
    return visible;
}

std::optional<NotchTab> ActivityCenter::attentionTab() const
{
    std::optional<NotchTab> first;
    for (const NotchTab& tab : visibleTabs()) {
        if (!tab.asksForAttention())
            continue;
        // Urgency counts only for a tab that asks for attention. The first such tab ends the
        // search, even when a non-urgent one came earlier.
        if (tab.isUrgent)
            return tab;
        if (!first)
            first = tab;
    }
    return first;
}

std::optional<NotchTab> ActivityCenter::ongoingTab() const
{
    const QList<OngoingEntry> entries = ongoing_;
    // The visible tabs are asked for only once a candidate needs them, and then once per read.
    std::optional<QList<NotchTab>> tabs;
    QHash<QString, qsizetype> tabIndex;
    const OngoingEntry* best = nullptr;
    qsizetype bestTab = -1;
    for (const OngoingEntry& e : entries) {
        if (!e.tabID || !holds(e.isActive))
            continue;
        if (best && !(e.activity.priority > best->activity.priority))
            continue;
        if (!tabs) {
            tabs = visibleTabs();
            tabIndex.reserve(tabs->size());
            // Inserting backwards lets the lowest index win for a repeated id: with one at 0 and
            // 2, the entry for 2 is overwritten by 0.
            for (qsizetype i = tabs->size() - 1; i >= 0; --i)
                tabIndex.insert(tabs->at(i).id, i);
        }
        const auto found = tabIndex.constFind(*e.tabID);
        // An activity whose tab is hidden does not become the best, so one of lower priority with
        // a visible tab can still win.
        if (found == tabIndex.cend())
            continue;
        best = &e;
        bestTab = found.value();
    }
    if (!best)
        return std::nullopt;
    return tabs->at(bestTab);
}

bool ActivityCenter::isPeeking() const
{
    if (!transientPeeks_ || !showing_)
        return false;
    const std::optional<LiveActivity> top = topOngoing();
    // A transient outranked by a different ongoing activity does not peek, although its flag stays
    // set. The comparison is by id, so an ongoing activity sharing the transient's id counts as
    // the transient.
    return top && top->id == showing_->activity.id;
}

// Requests to the notch

void ActivityCenter::onOpenRequest(const QString& tabID, bool focus) const
{
    if (onOpenRequest_)
        onOpenRequest_(tabID, focus);
}

void ActivityCenter::onCloseRequest() const
{
    if (onCloseRequest_)
        onCloseRequest_();
}

} // namespace tavik
