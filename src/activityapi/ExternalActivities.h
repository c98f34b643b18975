#pragma once

#include "activity/ActivityID.h"
#include "activity/ActivityModule.h"
#include "activity/LiveActivity.h"
#include "activityapi/ActivityRequest.h"
#include "activityapi/ActivityResponse.h"
#include "activityapi/ActivitySocketServer.h"
#include "activityapi/ExternalActivityContent.h"
#include "app/core/Scheduler.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tavik {

class ActivityCenter;

// The feature module through which any local program shows its own activity in the notch: it
// owns the activity socket, validates every request, and turns requests into running
// activities ("api." + the client's id) and one-shot alerts ("api-alert." + the id). Every
// request gets one answer. Main thread only.
class ExternalActivities final : public QObject, public ActivityModule {
    Q_OBJECT

public:
    using ClientID = ActivitySocketServer::ClientID;
    using Priority = LiveActivity::Priority;

    static constexpr int kMaxRunning = 16;
    static constexpr qsizetype kRecentAlertLimit = 3;
    static constexpr double kMaxTTL = 86400;
    static constexpr double kWingExtra = 24;
    static constexpr qsizetype kMaxIDLength = 64;
    static constexpr int kValueLength = 8;
    // Where the views are: the compact wings and the detail line of the peek.
    static constexpr char kViewModule[] = "Tavik.ActivityApi";
    static constexpr char kCompactView[] = "ExternalActivityView";
    static constexpr char kDetailView[] = "ExternalActivityDetail";

    // With no server the module serves nothing. `wallNow` gives the start date of a content
    // (the current UTC date and time when empty).
    ExternalActivities(std::unique_ptr<ActivitySocketServer> server, double defaultTTL, Scheduler& scheduler,
        std::function<QDateTime()> wallNow = {}, QObject* parent = nullptr);
    ~ExternalActivities() override;

    // ActivityModule
    void start(ActivityCenter& center) override;
    void stop() override;
    QList<ActivityPreview> previews() const override;

    // The server's request callback: answers for the module while it exists, and "Tavik is
    // quitting." once it is gone.
    static ActivitySocketServer::RequestHandler responder(QPointer<ExternalActivities> module);
    // Answers one decoded request; `connection` is the client that sent it (none for previews).
    ActivityResponse handle(const ActivityRequest& request, std::optional<ClientID> connection);

    double defaultTTL() const { return defaultTTL_; }
    ActivitySocketServer* server() const { return server_.get(); }
    // The ids of the running activities, sorted, and the content of one of them.
    QStringList runningIDs() const;
    ExternalActivityContent* content(const QString& id) const;
    // Ids of the alerts posted most recently, oldest first.
    const QList<ActivityID>& recentAlerts() const { return recentAlerts_; }

    // The colour a tint names: one of 15 colour names in any letter case, or six hex digits
    // after an optional "#". Nothing for anything else.
    static std::optional<QColor> color(const QString& text);

private:
    struct Running;
    // Contents may still be read by a view that is torn down in this turn of the loop.
    struct LaterDeleter {
        void operator()(QObject* object) const;
    };
    using ContentPtr = std::unique_ptr<ExternalActivityContent, LaterDeleter>;

    std::optional<QByteArray> respond(const QByteArray& line, ClientID connection);
    void connectionClosed(ClientID connection);

    ActivityResponse startActivity(const ActivityRequest& request, std::optional<ClientID> connection);
    ActivityResponse update(const ActivityRequest& request);
    ActivityResponse end(const ActivityRequest& request);
    ActivityResponse alert(const ActivityRequest& request);

    LiveActivity liveActivity(const ActivityID& id, Priority priority, ExternalActivityContent* content) const;
    void registerOngoing(const QString& id, const Running& entry);
    void armExpiry(const QString& id, Running& entry);
    void postAlert(ContentPtr content, const ActivityID& alertID);
    void remove(const QString& id);
    // Lets go of alert contents the center no longer shows or queues.
    void releaseFinishedAlerts();
    ContentPtr makeContent(ExternalActivityContent::Fields fields);

    const double defaultTTL_;
    std::unique_ptr<ActivitySocketServer> server_;
    Scheduler& scheduler_;
    std::function<QDateTime()> wallNow_;
    QPointer<ActivityCenter> activities_;
    std::map<QString, std::unique_ptr<Running>> running_;
    QList<ActivityID> recentAlerts_;
    // The contents of alerts handed to the center, kept while it may still show them.
    std::map<QString, ContentPtr> alertContents_;
};

} // namespace tavik
