#pragma once

#include "activity/AbstractAudioOutputs.h"
#include "activity/AbstractNowPlayingService.h"
#include "activity/AbstractVolumeMonitor.h"
#include "activity/ActivityID.h"
#include "activity/LiveActivity.h"
#include "activity/NotchDropTarget.h"
#include "activity/NotchHeaderButton.h"
#include "activity/NotchTab.h"
#include "activity/UndoCenter.h"
#include "app/core/Scheduler.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QVariant>

#include <deque>
#include <functional>
#include <optional>

namespace tavik {

class Announcer;

// One registered ongoing activity. A missing test counts as active.
struct OngoingEntry {
    LiveActivity activity;
    // The tab this activity stands for.
    std::optional<QString> tabID;
    std::function<bool()> isActive;
};

// One registered tab. A missing test counts as visible.
struct TabEntry {
    NotchTab tab;
    std::function<bool()> isVisible;
};

// One registered header button. A missing test counts as visible.
struct HeaderButtonEntry {
    NotchHeaderButton button;
    std::function<bool()> isVisible;
};

// The one hub through which every feature module reaches the notch: the transient slot with its
// queue, the registries of ongoing activities, tabs and header buttons, the drop target, the open
// and close requests of the notch manager, and the undo center. Main thread only.
//
// The readers evaluate the registered tests on every call; nothing they compute is cached.
class ActivityCenter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(tavik::AbstractNowPlayingService* nowPlaying READ nowPlaying CONSTANT)
    Q_PROPERTY(tavik::AbstractVolumeMonitor* volume READ volume CONSTANT)
    Q_PROPERTY(tavik::AbstractAudioOutputs* audioOutputs READ audioOutputs CONSTANT)
    Q_PROPERTY(tavik::UndoCenter* undo READ undo CONSTANT)
    // The showing transient activity as a LiveActivity, or a null variant. Notifies on every
    // present, even of the same activity.
    Q_PROPERTY(QVariant transient READ transientValue NOTIFY transientChanged)
    Q_PROPERTY(bool transientPeeks READ transientPeeks NOTIFY transientPeeksChanged)
    Q_PROPERTY(QList<tavik::OngoingEntry> ongoing READ ongoing NOTIFY ongoingChanged)
    Q_PROPERTY(QList<tavik::TabEntry> tabEntries READ tabEntries NOTIFY tabEntriesChanged)
    Q_PROPERTY(QList<tavik::HeaderButtonEntry> headerButtonEntries READ headerButtonEntries NOTIFY headerButtonEntriesChanged)

public:
    using Priority = LiveActivity::Priority;
    using OpenRequest = std::function<void(const QString& tabID, bool focus)>;
    using CloseRequest = std::function<void()>;

    static constexpr Duration kHudDuration = std::chrono::milliseconds(1500);
    static constexpr Duration kAlertDuration = std::chrono::seconds(3);
    // A pre-empted request with less time left than this is dropped instead of queued again.
    static constexpr Duration kMinimumRequeue = std::chrono::milliseconds(250);

    ActivityCenter(AbstractNowPlayingService& nowPlaying, AbstractVolumeMonitor& volume,
        AbstractAudioOutputs& audioOutputs, Scheduler& scheduler, Announcer& announcer,
        QObject* parent = nullptr);
    ~ActivityCenter() override;

    AbstractNowPlayingService* nowPlaying() const { return &nowPlaying_; }
    AbstractVolumeMonitor* volume() const { return &volume_; }
    AbstractAudioOutputs* audioOutputs() const { return &audioOutputs_; }
    UndoCenter* undo() const { return undo_; }
    Duration hudDuration() const { return kHudDuration; }
    Duration alertDuration() const { return kAlertDuration; }

    // Transient requests.

    // Shows, queues or replaces a transient request. Without a duration a heads-up stays
    // hudDuration() and anything else alertDuration(). The announcement is spoken when the
    // request is presented, unless it replaces a showing request of the same id that said
    // exactly the same.
    void show(const LiveActivity& activity, bool peeks = false,
        const std::optional<QString>& announcement = std::nullopt, std::optional<Duration> duration = std::nullopt);
    // Drops the waiting requests with that id and ends a showing one at once.
    void dismiss(const ActivityID& id);
    bool isShowingOrQueued(const ActivityID& id) const;

    std::optional<LiveActivity> transient() const;
    QVariant transientValue() const;
    bool transientPeeks() const { return transientPeeks_; }

    // Registrations. Each one replaces the entry with the same id in place (it keeps its
    // position) or appends, and is one change of its list.

    void setOngoing(const LiveActivity& activity, const std::optional<QString>& tabID, std::function<bool()> isActive);
    void removeOngoing(const ActivityID& id);
    void addTab(const NotchTab& tab, std::function<bool()> isVisible);
    void removeTab(const QString& tabID);
    void addHeaderButton(const NotchHeaderButton& button, std::function<bool()> isVisible);

    const QList<OngoingEntry>& ongoing() const { return ongoing_; }
    const QList<TabEntry>& tabEntries() const { return tabEntries_; }
    const QList<HeaderButtonEntry>& headerButtonEntries() const { return headerButtonEntries_; }

    // Readers for the notch.

    // What the closed notch shows: the transient unless an active ongoing activity outranks it,
    // else the first active ongoing activity of the highest priority.
    std::optional<LiveActivity> topOngoing() const;
    // A second activity beside the top one; only those with a minimal form qualify.
    std::optional<LiveActivity> secondaryOngoing() const;
    // The visible tabs in registration order, brief ones last.
    QList<NotchTab> visibleTabs() const;
    QList<NotchHeaderButton> visibleHeaderButtons() const;
    // The first visible tab that needs attention, an urgent one first.
    std::optional<NotchTab> attentionTab() const;
    // The visible tab named by the highest-priority active ongoing activity that names one.
    std::optional<NotchTab> ongoingTab() const;
    // Whether the closed notch grows into the peek of the transient it shows.
    bool isPeeking() const;

    // The drop target; setting one replaces any previous one, none clears it.
    const std::optional<NotchDropTarget>& dropTarget() const { return dropTarget_; }
    void setDropTarget(std::optional<NotchDropTarget> target) { dropTarget_ = std::move(target); }

    // Whether any notch is visible; true until the notch manager reports otherwise.
    bool hasVisibleNotch() const { return hasVisibleNotch_; }
    void setHasVisibleNotch(bool visible) { hasVisibleNotch_ = visible; }

    // Requests to the notch; they do nothing until the notch manager installs its own.
    void setOnOpenRequest(OpenRequest request) { onOpenRequest_ = std::move(request); }
    void setOnCloseRequest(CloseRequest request) { onCloseRequest_ = std::move(request); }
    // Opens the notch under the pointer on that tab; with focus it also takes the keyboard.
    void onOpenRequest(const QString& tabID, bool focus = false) const;
    // Closes the notch on every screen.
    void onCloseRequest() const;

Q_SIGNALS:
    void transientChanged();
    void transientPeeksChanged();
    void ongoingChanged();
    void tabEntriesChanged();
    void headerButtonEntriesChanged();

private:
    struct Entry {
        LiveActivity activity;
        Duration duration{};
        bool peeks = false;
        std::optional<QString> announcement;
        MonoTime shownAt{};
    };

    void present(Entry entry);
    void requeue(const Entry& entry);
    void advance();
    void removeWaiting(const ActivityID& id);
    void pushWaiting(Entry entry, bool front);
    qsizetype topOngoingIndex(const QList<OngoingEntry>& entries) const;

    AbstractNowPlayingService& nowPlaying_;
    AbstractVolumeMonitor& volume_;
    AbstractAudioOutputs& audioOutputs_;
    Scheduler& scheduler_;
    Announcer& announcer_;
    UndoCenter* undo_;

    std::optional<Entry> showing_;
    bool transientPeeks_ = false;
    // First in, first out, except that a pre-empted request goes back to the front.
    std::deque<Entry> waiting_;
    // How many waiting requests each id has, so a show or dismiss of an id that does not wait
    // costs no walk of the queue.
    QHash<ActivityID, int> waitingCount_;
    ScopedTask expiry_;
    // Counts presents; an expiry wake-up that was already under way when a newer present
    // replaced its request finds another number and does nothing.
    quint64 presentCount_ = 0;

    QList<OngoingEntry> ongoing_;
    QList<TabEntry> tabEntries_;
    QList<HeaderButtonEntry> headerButtonEntries_;
    std::optional<NotchDropTarget> dropTarget_;
    bool hasVisibleNotch_ = true;
    OpenRequest onOpenRequest_;
    CloseRequest onCloseRequest_;
};

} // namespace tavik
