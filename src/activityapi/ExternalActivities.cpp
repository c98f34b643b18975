/*
 * Turns decoded script requests into live activities and alerts, and answers each with success or
 * a refusal message. A line from the socket server passes through responder(), respond() and
 * handle() to the method for its action, which checks the request's fields before it touches any
 * state, so a refused request leaves running activities as they were. Running activities live in
 * running_ by id, each with its content, owner connection and expiry, and alert contents live
 * apart in alertContents_. The activity center gets plain pointers to those contents, so its
 * entries are withdrawn before a running content is let go. Activities end by request, by expiry,
 * when the connection holding them closes, or in stop().
 */
#include "activityapi/ExternalActivities.h"

#include "activity/ActivityCenter.h"
#include "app/core/Log.h"
#include "notch/style/SymbolTable.h"

#include <QTextBoundaryFinder>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

namespace tavik {

namespace {

using Trailing = ExternalActivityContent::Trailing;

const Logger& log()
{
    // Built on first use and then shared, so logging doesn't depend on the order in which static
    // objects are initialised.
    static const Logger logger = makeLogger("activity-api");
    return logger;
}

// The two prefixes keep an activity and an alert with the same id apart in the center: id "build"
// becomes "api.build" when running and "api-alert.build" as an alert, so end() can remove the
// first and post the second.
const QString kRunningPrefix = QStringLiteral("api.");
const QString kAlertPrefix = QStringLiteral("api-alert.");

QString quoted(const QString& text)
{
    return QStringLiteral("\u201C") + text + QStringLiteral("\u201D");
}

// A validator's value, or the refusal to answer with.
template <class T> class Checked {
public:
    // Both constructors are implicit, so a validator can return either a plain value or a refusal.
    Checked(T value) : state_(std::move(value)) {}
    Checked(ActivityAPIError error) : state_(std::move(error)) {}
    // True means the check passed, not that a value was given. For a Checked<std::optional<X>>,
    // !result means refused, while !*result means the request left the field out.
    explicit operator bool() const { return state_.index() == 0; }
    // Test the bool first: std::get throws std::bad_variant_access when the other alternative is
    // held.
    const T& operator*() const { return std::get<0>(state_); }
    const T* operator->() const { return &std::get<0>(state_); }
    const ActivityAPIError& error() const { return std::get<1>(state_); }

private:
    std::variant<T, ActivityAPIError> state_;
};

ActivityAPIError refusal(QString message)
{
    return ActivityAPIError{std::move(message)};
}

// Empty, or only Unicode white space and line breaks.
bool isBlank(const QString& text)
{
    // Goes by code points rather than UTF-16 units, so a surrogate pair is judged as one
    // character. Empty text skips the loop and counts as blank.
    for (const char32_t c : text.toUcs4())
        if (!QChar::isSpace(c))
            return false;
    return true;
}

bool isBlank(const std::optional<QString>& text) { return !text || isBlank(*text); }

// Folds blank text into "no text", so a subtitle of spaces is treated like a missing one.
std::optional<QString> unlessBlank(const std::optional<QString>& text)
{
    return isBlank(text) ? std::nullopt : text;
}

// The first `count` user-perceived characters.
QString firstCharacters(const QString& text, int count)
{
    // Cuts at grapheme boundaries, so an emoji or a letter with combining marks isn't split in the
    // middle.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // The finder gives -1 once it is past the end, which means the text has fewer than `count`
        // characters and is returned whole. With "abc" and a count of 2 the boundaries are 1 and
        // 2, giving "ab"; with a count of 5 the fourth step gives -1.
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

bool isIDCharacter(QChar c)
{
    // Compares explicit ASCII ranges, since QChar's own letter and digit tests would also let
    // other scripts through.
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '-';
}

Checked<QString> validatedID(const std::optional<QString>& id)
{
    // A missing id and an empty one get the same refusal, so code after this check can rely on at
    // least one character.
    if (!id || id->isEmpty())
        return refusal(QStringLiteral("Missing ") + quoted(QStringLiteral("id")) + u'.');
    // Only ASCII passes, so the length in UTF-16 units is the length in characters.
    const bool valid = id->size() <= ExternalActivities::kMaxIDLength && std::all_of(id->begin(), id->end(), isIDCharacter);
    if (!valid)
        return refusal(QStringLiteral("IDs use letters, digits, \u201C.\u201D, \u201C_\u201D and \u201C-\u201D, up to 64 characters; \u201C")
            + *id + QStringLiteral("\u201D doesn't."));
    return *id;
}

// The one trailing kind a request gives, if any.
Checked<std::optional<Trailing>> trailingOf(const ActivityRequest& request)
{
    // Collects every kind the request mentions, then refuses more than one. An empty value or a
    // false timer counts as a mention too, so pairing either with progress is refused.
    std::vector<Trailing> kinds;
    if (request.progress) {
        const double p = *request.progress;
        if (!std::isfinite(p))
            return refusal(quoted(QStringLiteral("progress")) + QStringLiteral(" must be a number from 0 to 1."));
        // Out-of-range progress is clamped, not refused: 1.7 becomes 1 and -0.2 becomes 0. NaN and
        // infinity were turned away above, because clamping can't give them a meaning.
        kinds.push_back(Trailing::ofProgress(p <= 0 ? 0 : std::min(p, 1.0)));
    }
    // An empty value asks for nothing to be shown, which is how update() can clear a trailing
    // item. That differs from leaving the field out, which keeps the present one.
    if (request.value)
        kinds.push_back(request.value->isEmpty() ? Trailing::none()
                                                 : Trailing::ofValue(firstCharacters(*request.value, ExternalActivities::kValueLength)));
    if (request.timer)
        kinds.push_back(*request.timer ? Trailing::timer() : Trailing::none());
    if (kinds.size() > 1)
        return refusal(QStringLiteral("Set only one of \u201Cprogress\u201D, \u201Cvalue\u201D and \u201Ctimer\u201D."));
    // No kind given is a valid result: start, alert and end then use Trailing::none(), while
    // update leaves the content alone.
    if (kinds.empty())
        return std::optional<Trailing>();
    return std::optional<Trailing>(kinds.front());
}

Checked<std::optional<QColor>> tintOf(const std::optional<QString>& tint)
{
    // A missing tint passes as an empty optional, so each caller picks its own default: white, the
    // running activity's tint, or no change.
    if (!tint)
        return std::optional<QColor>();
    if (const auto c = ExternalActivities::color(*tint))
        return std::optional<QColor>(*c);
    return refusal(QStringLiteral("Unknown color \u201C") + *tint
        + QStringLiteral("\u201D. Use a name like green, or hex like #34C759."));
}

Checked<std::optional<double>> validatedTTL(const std::optional<double>& ttl)
{
    if (!ttl)
        return std::optional<double>();
    // The upper limit itself is allowed and zero is not.
    if (!std::isfinite(*ttl) || !(*ttl > 0) || *ttl > ExternalActivities::kMaxTTL)
        return refusal(quoted(QStringLiteral("ttl")) + QStringLiteral(" must be more than 0 and at most ")
            + QString::number(qint64(ExternalActivities::kMaxTTL)) + QStringLiteral(" seconds."));
    return ttl;
}

// The icon when the symbol table draws it, else the fallback (said once in the log).
QString symbolFor(const std::optional<QString>& icon, const QString& fallback)
{
    // The fallback depends on the caller: a fixed symbol for new content, or the symbol now in use
    // when a running activity is updated or ended. An unknown icon therefore doesn't fail the
    // request.
    if (!icon)
        return fallback;
    if (symbols::knows(*icon))
        return *icon;
    log().info("No SF Symbol \u201C%{public}s\u201D on this Mac; using %{public}s", *icon, fallback);
    return fallback;
}

LiveActivity::Priority priorityFor(const std::optional<ActivityRequest::Priority>& priority)
{
    // A missing priority compares unequal to High and so gives Ongoing. As a result, a repeated
    // start without a priority lowers a high one, while update() calls this only when a priority
    // is given.
    return priority == ActivityRequest::Priority::High ? LiveActivity::Priority::Indicator : LiveActivity::Priority::Ongoing;
}

const QColor& white()
{
    static const QColor c(Qt::white);
    return c;
}

} // namespace

void ExternalActivities::LaterDeleter::operator()(QObject* object) const
{
    // Deletion waits for the event loop, so code further up the current call stack that still uses
    // the object can finish first.
    if (object)
        object->deleteLater();
}

// One running activity. It is held through a unique_ptr, so pointers to it stay good when the map
// gains or loses other entries.
struct ExternalActivities::Running {
    ContentPtr content;
    Priority priority = Priority::Ongoing;
    // The connection that holds the activity.
    std::optional<ClientID> owner;
    // None: never expires.
    std::optional<double> ttl;
    // The wake-up that ends the activity, set anew by armExpiry() on each accepted start or update
    // and cancelled in remove().
    ScopedTask expiry;
    // Counts armings, so an expiry wake-up already under way when it was re-armed does nothing.
    quint64 armings = 0;
};

// The server may be null, in which case requests come only through direct calls such as the
// previews. An empty wallNow is replaced by the system clock in UTC, so later code can call it
// without a check.
ExternalActivities::ExternalActivities(std::unique_ptr<ActivitySocketServer> server, double defaultTTL,
    Scheduler& scheduler, std::function<QDateTime()> wallNow, QObject* parent)
    : QObject(parent)
    , defaultTTL_(defaultTTL)
    , server_(std::move(server))
    , scheduler_(scheduler)
    , wallNow_(wallNow ? std::move(wallNow) : std::function<QDateTime()>([] { return QDateTime::currentDateTimeUtc(); }))
{
}

// Defined here because destroying the running entries needs the complete Running type, which
// exists only in this source file.
ExternalActivities::~ExternalActivities() = default;

std::optional<QColor> ExternalActivities::color(const QString& text)
{
    // The notch is always dark, so the names give the colours' dark-appearance values.
    static const std::array<std::pair<const char*, QRgb>, 15> names{{
        {"red", 0xFF453A},
        {"orange", 0xFF9F0A},
        {"yellow", 0xFFD60A},
        {"green", 0x30D158},
        {"mint", 0x63E6E2},
        {"teal", 0x40CBE0},
        {"cyan", 0x64D2FF},
        {"blue", 0x0A84FF},
        {"indigo", 0x5E5CE6},
        {"purple", 0xBF5AF2},
        {"pink", 0xFF375F},
        {"brown", 0xAC8E68},
        {"gray", 0x98989D},
        {"grey", 0x98989D},
        {"white", 0xFFFFFF},
    }};
    // Names match in any letter case. The table values carry no alpha, which is fine because
    // QColor::fromRgb(QRgb) ignores it and gives an opaque colour.
    const QString lower = text.toLower();
    for (const auto& [name, rgb] : names)
        if (lower == QLatin1String(name))
            return QColor::fromRgb(rgb);

    // The leading "#" is optional, and exactly six digits must remain after it, so short forms
    // like "#FFF" are refused.
    QStringView hex(text);
    if (hex.startsWith(u'#'))
        hex = hex.mid(1);
    if (hex.size() != 6)
        return std::nullopt;
    uint rgb = 0;
    for (const QChar c : hex) {
        const char16_t u = c.unicode();
        int digit = -1;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        // Each digit moves the earlier ones up by four bits: "34" gives 3, then 3 << 4 | 4 = 52.
        // Six digits fill 24 bits, with red on top, so "34C759" splits into 52, 199 and 89 below.
        rgb = rgb << 4 | uint(digit);
    }
    return QColor::fromRgbF(float((rgb >> 16) & 0xFF) / 255.f, float((rgb >> 8) & 0xFF) / 255.f, float(rgb & 0xFF) / 255.f, 1.f);
}

// ActivityModule

void ExternalActivities::start(ActivityCenter& center)
{
    // Set before the server starts, so the first request already has a center to show on. It is
    // also set without a server, which lets previews work.
    activities_ = &center;
    if (!server_)
        return;
    // Both handlers are in place before listening begins; otherwise early lines would get the
    // server's default empty answer. They hold a QPointer, so a late callback finds null instead
    // of a destroyed module.
    server_->setOnRequest(responder(this));
    server_->setOnDisconnect([self = QPointer(this)](ClientID connection) {
        if (self)
            self->connectionClosed(connection);
    });
    // Whether it listens is the server's to log.
    server_->start();
}

void ExternalActivities::stop()
{
    // The server goes first, so no new request can add an activity during the clean-up. Its stop()
    // reports each dropped client, which already removes the activities those connections held;
    // the loop below ends the rest.
    if (server_)
        server_->stop();
    // Walks a copy of the ids, because remove() erases from running_.
    for (const QString& id : runningIDs())
        remove(id);
}

QList<ActivityPreview> ExternalActivities::previews() const
{
    ActivityRequest progress;
    progress.action = ActivityRequest::Action::Start;
    progress.id = QStringLiteral("preview");
    progress.title = QStringLiteral("Building Tavik");
    progress.subtitle = QStringLiteral("112 of 180 files");
    progress.icon = QString("hammer.fill"_symbol);
    progress.tint = QStringLiteral("orange");
    progress.progress = 0.62;
    progress.ttl = 10;

    ActivityRequest timer;
    timer.action = ActivityRequest::Action::Start;
    timer.id = QStringLiteral("preview");
    timer.title = QStringLiteral("make test");
    timer.icon = QString("terminal.fill"_symbol);
    timer.timer = true;
    timer.ttl = 10;

    ActivityRequest alert;
    alert.action = ActivityRequest::Action::Alert;
    alert.id = QStringLiteral("preview");
    alert.title = QStringLiteral("Tests passed");
    alert.subtitle = QStringLiteral("79 tests in 4.2 s");
    alert.icon = QString("checkmark.circle.fill"_symbol);
    alert.tint = QStringLiteral("green");

    // handle() changes the module while this method is const, hence the cast. The QPointer lets a
    // preview action outlive the module and then do nothing.
    const QPointer<ExternalActivities> self(const_cast<ExternalActivities*>(this));
    const auto action = [self](ActivityRequest request) {
        return [self, request] {
            // Runs the same path as a socket request but with no connection. The progress and
            // timer previews share an id, so one replaces the other, while the alert has its own
            // prefix and can appear beside them.
            if (self)
                self->handle(request, std::nullopt);
        };
    };
    return {
        {QStringLiteral("Script: Progress"), action(progress)},
        {QStringLiteral("Script: Timer"), action(timer)},
        {QStringLiteral("Script: Alert"), action(alert)},
    };
}

// Server callbacks

ActivitySocketServer::RequestHandler ExternalActivities::responder(QPointer<ExternalActivities> module)
{
    // Gives an answer in every case, so this module doesn't use the server's way of holding back a
    // reply. A request's "hold" ties an activity to its connection instead.
    return [module](const QByteArray& line, ClientID connection) -> std::optional<QByteArray> {
        if (!module)
            return ActivityResponse::failure(QStringLiteral("Tavik is quitting.")).encode();
        return module->respond(line, connection);
    };
}

std::optional<QByteArray> ExternalActivities::respond(const QByteArray& line, ClientID connection)
{
    // The result is either a request or an error, and the error's message goes back to the client
    // as a normal failure answer.
    auto decoded = ActivityRequest::decode(line);
    if (const auto* error = std::get_if<ActivityAPIError>(&decoded))
        return ActivityResponse::failure(error->message).encode();
    return handle(std::get<ActivityRequest>(decoded), connection).encode();
}

void ExternalActivities::connectionClosed(ClientID connection)
{
    // Gathers the ids first, since remove() would invalidate the iterator of the loop. Activities
    // without an owner don't match any connection and keep running.
    QStringList owned;
    for (const auto& [id, entry] : running_)
        if (entry->owner == connection)
            owned << id;
    for (const QString& id : owned)
        remove(id);
}

// Requests

ActivityResponse ExternalActivities::handle(const ActivityRequest& request, std::optional<ClientID> connection)
{
    ActivityResponse response;
    switch (request.action) {
    case ActivityRequest::Action::Start: response = startActivity(request, connection); break;
    case ActivityRequest::Action::Update: response = update(request); break;
    case ActivityRequest::Action::End: response = end(request); break;
    case ActivityRequest::Action::Alert: response = alert(request); break;
    }
    if (!response.ok)
        log().info("Refused %{public}s: %{public}s", toString(request.action), response.error.value_or(QString()));
    return response;
}

ActivityResponse ExternalActivities::startActivity(const ActivityRequest& request, std::optional<ClientID> connection)
{
    const auto id = validatedID(request.id);
    if (!id)
        return ActivityResponse::failure(id.error().message);
    if (isBlank(request.title))
        return ActivityResponse::failure(QStringLiteral("start needs a title."));
    const auto trailing = trailingOf(request);
    if (!trailing)
        return ActivityResponse::failure(trailing.error().message);
    const auto tint = tintOf(request.tint);
    if (!tint)
        return ActivityResponse::failure(tint.error().message);
    // A hold needs a connection to end with; without one (a preview) it is ignored.
    const bool held = request.hold == true && connection.has_value();
    const auto ttl = validatedTTL(request.ttl);
    if (!ttl)
        return ActivityResponse::failure(ttl.error().message);
    // A given ttl wins, even for a held activity. Without one, a held activity doesn't expire, as
    // its connection's closing ends it, and any other gets defaultTTL_.
    const std::optional<double> timeToLive = *ttl ? *ttl : held ? std::nullopt : std::optional<double>(defaultTTL_);
    const Priority priority = priorityFor(request.priority);
    const QString symbol = symbolFor(request.icon, "terminal.fill"_symbol);

    const ExternalActivityContent::Fields fields{
        *request.title,
        unlessBlank(request.subtitle),
        symbol,
        tint->value_or(white()),
        trailing->value_or(Trailing::none()),
    };

    // Starting an id that already runs rewrites its content in place, so the pointer the center
    // has stays valid. All fields are replaced: a subtitle or trailing item left out now is
    // cleared, unlike in update().
    Running* entry = nullptr;
    if (const auto it = running_.find(*id); it != running_.end()) {
        entry = it->second.get();
        ExternalActivityContent& content = *entry->content;
        content.setTitle(fields.title);
        content.setSubtitle(fields.subtitle);
        content.setSymbol(fields.symbol);
        content.setTint(fields.tint);
        content.setTrailing(fields.trailing);
        content.restart(wallNow_());
        // The center was given the priority by value in the registration, so a change needs a new
        // one; the content changes above don't.
        if (entry->priority != priority) {
            entry->priority = priority;
            registerOngoing(*id, *entry);
        }
    } else {
        // The limit applies to new ids only, so restarting a running activity works even when the
        // table is full.
        if (running_.size() >= size_t(kMaxRunning))
            return ActivityResponse::failure(QStringLiteral("Too many activities; end some first (at most ")
                + QString::number(kMaxRunning) + QStringLiteral(")."));
        auto fresh = std::make_unique<Running>();
        fresh->content = makeContent(fields);
        fresh->priority = priority;
        entry = fresh.get();
        running_.emplace(*id, std::move(fresh));
        registerOngoing(*id, *entry);
    }

    // Each start settles ownership again: a later start without hold frees the activity from its
    // connection, and one with hold from another connection takes it over.
    entry->owner = held ? connection : std::nullopt;
    entry->ttl = timeToLive;
    armExpiry(*id, *entry);

    if (activities_)
        activities_->show(liveActivity(kRunningPrefix + *id, entry->priority, entry->content.get()), true,
            entry->content->title());
    return ActivityResponse::success();
}

ActivityResponse ExternalActivities::update(const ActivityRequest& request)
{
    const auto id = validatedID(request.id);
    if (!id)
        return ActivityResponse::failure(id.error().message);
    const auto it = running_.find(*id);
    // An unknown id is refused rather than created, since an update may lack the title a start
    // must have.
    if (it == running_.end())
        return ActivityResponse::failure(QStringLiteral("No activity \u201C") + *id + QStringLiteral("\u201D. Start it first."));
    if (request.title && isBlank(*request.title))
        return ActivityResponse::failure(QStringLiteral("The title can't be empty."));
    const auto trailing = trailingOf(request);
    if (!trailing)
        return ActivityResponse::failure(trailing.error().message);
    const auto tint = tintOf(request.tint);
    if (!tint)
        return ActivityResponse::failure(tint.error().message);
    const auto ttl = validatedTTL(request.ttl);
    if (!ttl)
        return ActivityResponse::failure(ttl.error().message);

    // All checks that can refuse are done, so the changes below happen together or not at all.
    // Fields left out keep their present values.
    Running& entry = *it->second;
    ExternalActivityContent& content = *entry.content;
    if (request.title)
        content.setTitle(*request.title);
    // A subtitle that is given but blank removes the present one.
    if (request.subtitle)
        content.setSubtitle(unlessBlank(request.subtitle));
    if (request.icon)
        content.setSymbol(symbolFor(request.icon, content.symbol()));
    // The first star unwraps the check and the second the optional, so this runs only when the
    // request named a tint.
    if (*tint)
        content.setTint(**tint);
    if (*trailing)
        content.setTrailing(**trailing);
    if (request.priority) {
        const Priority priority = priorityFor(request.priority);
        if (priority != entry.priority) {
            entry.priority = priority;
            registerOngoing(*id, entry);
        }
    }
    // A new ttl replaces the old one, but leaving it out doesn't remove it.
    if (*ttl)
        entry.ttl = *ttl;
    // Every accepted update restarts the full wait, even an empty one: with a ttl of 10 s, an
    // update at 8 s moves the end to 18 s.
    armExpiry(*id, entry);
    return ActivityResponse::success();
}

ActivityResponse ExternalActivities::end(const ActivityRequest& request)
{
    const auto id = validatedID(request.id);
    if (!id)
        return ActivityResponse::failure(id.error().message);
    const auto it = running_.find(*id);
    // Stays null when the activity isn't running, which is allowed as long as the request brings
    // its own title for a final alert.
    const ExternalActivityContent* current = it != running_.end() ? it->second->content.get() : nullptr;

    // Only these three fields ask for a closing alert. With a tint, value or progress alone the
    // activity simply ends, and those fields aren't checked.
    const bool wantsFinalAlert = request.title || request.subtitle || request.icon;
    if (!wantsFinalAlert) {
        if (!current)
            return ActivityResponse::failure(QStringLiteral("No activity \u201C") + *id + QStringLiteral("\u201D."));
        remove(*id);
        return ActivityResponse::success();
    }

    QString title;
    if (!isBlank(request.title))
        title = *request.title;
    else if (current)
        title = current->title();
    else
        return ActivityResponse::failure(QStringLiteral("end needs a title, since \u201C") + *id
            + QStringLiteral("\u201D isn't running."));
    const std::optional<QString> subtitle = unlessBlank(request.subtitle);
    const QString symbol = symbolFor(request.icon, current ? current->symbol() : QString("bell.fill"_symbol));
    const auto tint = tintOf(request.tint);
    if (!tint)
        return ActivityResponse::failure(tint.error().message);
    const auto trailing = trailingOf(request);
    if (!trailing)
        return ActivityResponse::failure(trailing.error().message);

    // Copies what it inherits before the entry is removed below. Title, symbol and tint fall back
    // to the running activity's, but its subtitle and trailing item don't carry over.
    ExternalActivityContent::Fields fields{
        title,
        subtitle,
        symbol,
        tint->value_or(current ? current->tint() : white()),
        trailing->value_or(Trailing::none()),
    };
    // Takes the running activity down before its alert goes up; this does nothing when the id
    // wasn't running.
    remove(*id);
    postAlert(makeContent(std::move(fields)), kAlertPrefix + *id);
    return ActivityResponse::success();
}

ActivityResponse ExternalActivities::alert(const ActivityRequest& request)
{
    QString id;
    // An id lets a later alert replace this one. Without it a fresh UUID is used, so unrelated
    // alerts don't replace each other.
    if (request.id) {
        const auto checked = validatedID(request.id);
        if (!checked)
            return ActivityResponse::failure(checked.error().message);
        id = *checked;
    } else {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    }
    if (isBlank(request.title))
        return ActivityResponse::failure(QStringLiteral("alert needs a title."));
    const std::optional<QString> subtitle = unlessBlank(request.subtitle);
    const QString symbol = symbolFor(request.icon, "bell.fill"_symbol);
    const auto tint = tintOf(request.tint);
    if (!tint)
        return ActivityResponse::failure(tint.error().message);
    const auto trailing = trailingOf(request);
    if (!trailing)
        return ActivityResponse::failure(trailing.error().message);

    postAlert(makeContent({*request.title, subtitle, symbol, tint->value_or(white()), trailing->value_or(Trailing::none())}),
        kAlertPrefix + id);
    return ActivityResponse::success();
}

// Internal operations

ExternalActivities::ContentPtr ExternalActivities::makeContent(ExternalActivityContent::Fields fields)
{
    // The content takes the scheduler and the present wall time, so its time starts at creation; a
    // repeated start resets it through restart().
    return ContentPtr(new ExternalActivityContent(std::move(fields), scheduler_, wallNow_()));
}

LiveActivity ExternalActivities::liveActivity(const ActivityID& id, Priority priority, ExternalActivityContent* content) const
{
    // Both views share one content object by plain pointer. The caller must keep it alive, in
    // running_ or alertContents_, for as long as the center may show it.
    LiveActivity activity;
    activity.id = id;
    activity.priority = priority;
    activity.wingExtra = kWingExtra;
    activity.compact = ViewBuilder{QString::fromLatin1(kViewModule), QString::fromLatin1(kCompactView), content};
    activity.detail = ViewBuilder{QString::fromLatin1(kViewModule), QString::fromLatin1(kDetailView), content};
    return activity;
}

void ExternalActivities::registerOngoing(const QString& id, const Running& entry)
{
    // The condition is constantly true, so the activity's end is decided here, by remove(), and
    // not by the center asking.
    if (activities_)
        activities_->setOngoing(liveActivity(kRunningPrefix + id, entry.priority, entry.content.get()), std::nullopt,
            [] { return true; });
}

void ExternalActivities::armExpiry(const QString& id, Running& entry)
{
    // Cancelling and counting up come before the ttl check, so an earlier wake-up is void even
    // when the activity no longer has a ttl.
    entry.expiry.cancel();
    const quint64 arming = ++entry.armings;
    if (!entry.ttl)
        return;
    const double ttl = *entry.ttl;
    // Captures the id, not the entry, which may be gone by then. If arming 3 is already under way
    // when an update makes the count 4, the numbers differ and the activity stays.
    entry.expiry = scheduler_.afterSeconds(ttl, [self = QPointer(this), id, arming, ttl] {
        if (!self)
            return;
        const auto it = self->running_.find(id);
        if (it == self->running_.end() || it->second->armings != arming)
            return;
        log().info("No word on \u201C%{public}s\u201D for %f s; ending it", id, ttl);
        self->remove(id);
    });
}

void ExternalActivities::postAlert(ContentPtr content, const ActivityID& alertID)
{
    // Posting an id again moves it to the newest place, and the count is taken without it, so a
    // replacement pushes nothing out.
    recentAlerts_.removeAll(alertID);
    const qsizetype remembered = recentAlerts_.size();
    recentAlerts_.append(alertID);
    if (!activities_)
        return;
    // At most three of this module's alerts wait or show at once: the oldest gives way.
    if (remembered >= kRecentAlertLimit) {
        // With a, b and c remembered, posting d makes four and dismisses a. Posting b again
        // instead gives a, c, b and dismisses none.
        while (recentAlerts_.size() > kRecentAlertLimit) {
            const ActivityID oldest = recentAlerts_.takeFirst();
            activities_->dismiss(oldest);
        }
    }
    // Kept as a plain pointer because the ownership moves into alertContents_ only after show().
    // Until then the old content of the same id stays alive for whatever still displays it.
    ExternalActivityContent* shown = content.get();
    activities_->show(liveActivity(alertID, Priority::Alert, shown), true, shown->title());
    // This replaced any queued or showing alert of the same id, and with it the old content.
    alertContents_[alertID.rawValue] = std::move(content);
    // Must follow show(): before it, the new alert would not yet count as showing or queued and
    // its content would be dropped.
    releaseFinishedAlerts();
}

void ExternalActivities::releaseFinishedAlerts()
{
    // Drops each content whose alert the center no longer shows or queues; with no center, all of
    // them go. erase() returns the next iterator, so only kept entries are stepped over.
    for (auto it = alertContents_.begin(); it != alertContents_.end();) {
        if (activities_ && activities_->isShowingOrQueued(it->first)) {
            ++it;
            continue;
        }
        it = alertContents_.erase(it);
    }
}

void ExternalActivities::remove(const QString& id)
{
    const auto it = running_.find(id);
    if (it == running_.end())
        return;
    // Takes the entry out of the map first, so a lookup made during the calls below no longer
    // finds it, while its content stays alive until the center has let go of it.
    std::unique_ptr<Running> entry = std::move(it->second);
    running_.erase(it);
    entry->expiry.cancel();
    if (activities_) {
        // start both registers the activity as ongoing and shows it under the same id, so both
        // have to be withdrawn.
        activities_->removeOngoing(kRunningPrefix + id);
        activities_->dismiss(kRunningPrefix + id);
    }
}

QStringList ExternalActivities::runningIDs() const
{
    // Returns a copy, so callers can remove activities while going through it.
    QStringList ids;
    for (const auto& [id, entry] : running_)
        ids << id;
    return ids;
}

ExternalActivityContent* ExternalActivities::content(const QString& id) const
{
    // The entry keeps ownership; the pointer is good only until the activity is removed. Alerts
    // aren't found here.
    const auto it = running_.find(id);
    return it == running_.end() ? nullptr : it->second->content.get();
}

} // namespace tavik
