/*
 * Keeps settings in three layers, with command-line arguments over saved values over registered
 * defaults, and writes only the saved layer to a JSON file. Values being saved or registered first
 * pass through normalized(), which leaves few kinds for encode() and the converters to handle.
 * Typed reads look a key up with object() and convert what they find, falling back to false, zero
 * or none. A change marks the store dirty and queues synchronize() on the event loop, and the
 * destructor writes what is still waiting. With an empty path nothing is read or written.
 */
#include "UserDefaults.h"

#include "Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace tavik {

namespace {

// Brings a value to one of the kinds the store keeps; an invalid variant when it has none.
QVariant normalized(const QVariant& value)
{
    // Signed integers become qint64 and floats become double, so later code needs one case for
    // each. The type is matched exactly, and a type not listed is refused even if Qt could convert
    // it.
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar: return qint64(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar: {
        const quint64 u = value.toULongLong();
        // Too large for qint64, so it is kept as a double and loses its low digits:
        // 18446744073709551615 becomes about 1.8446744073709552e19.
        if (u > quint64(std::numeric_limits<qint64>::max()))
            return double(u);
        return qint64(u);
    }
    case QMetaType::Float:
    case QMetaType::Double: return value.toDouble();
    case QMetaType::QString: return value.toString();
    case QMetaType::QByteArray: return value.toByteArray();
    // Kept in UTC, so the saved text doesn't depend on the machine's time zone.
    case QMetaType::QDateTime: return value.toDateTime().toUTC();
    case QMetaType::QStringList: {
        QVariantList out;
        for (const QString& s : value.toStringList())
            out << s;
        return out;
    }
    case QMetaType::QVariantList: {
        QVariantList out;
        for (const QVariant& v : value.toList()) {
            QVariant n = normalized(v);
            // One element that can't be kept refuses the whole list, rather than silently
            // shortening it; maps do the same.
            if (!n.isValid())
                return {};
            out << n;
        }
        return out;
    }
    case QMetaType::QVariantMap: {
        QVariantMap out;
        const QVariantMap in = value.toMap();
        for (auto it = in.begin(); it != in.end(); ++it) {
            QVariant n = normalized(it.value());
            if (!n.isValid())
                return {};
            out.insert(it.key(), n);
        }
        return out;
    }
    default: return {};
    }
}

QJsonValue encodeDouble(double d)
{
    // JSON has no numbers for NaN and the infinities, so they travel as text that decode() knows.
    if (std::isnan(d)) return QStringLiteral("nan");
    if (std::isinf(d)) return d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return d;
}

// Wraps a value in an object whose single key names its kind, so that decode() can tell a date or
// data from plain text. The number 5 becomes {"int": "5"}, and a list holds such objects in turn.
// Expects a value already normalized; other kinds give an empty object, which decode() rejects.
QJsonObject encode(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: return {{QStringLiteral("bool"), v.toBool()}};
    // Written as text to keep every digit: a reader that holds numbers as doubles would turn
    // 9007199254740993 into 9007199254740992.
    case QMetaType::LongLong: return {{QStringLiteral("int"), QString::number(v.toLongLong())}};
    case QMetaType::Double: return {{QStringLiteral("double"), encodeDouble(v.toDouble())}};
    case QMetaType::QString: return {{QStringLiteral("string"), v.toString()}};
    case QMetaType::QByteArray: return {{QStringLiteral("data"), QString::fromLatin1(v.toByteArray().toBase64())}};
    case QMetaType::QDateTime: return {{QStringLiteral("date"), v.toDateTime().toString(Qt::ISODateWithMs)}};
    case QMetaType::QVariantList: {
        QJsonArray a;
        for (const QVariant& e : v.toList())
            a.append(encode(e));
        return {{QStringLiteral("list"), a}};
    }
    case QMetaType::QVariantMap: {
        QJsonObject o;
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            o.insert(it.key(), encode(it.value()));
        return {{QStringLiteral("dict"), o}};
    }
    default: return {};
    }
}

// The reverse of encode(). None means the entry is malformed, which load() treats as damage. A
// known kind with the wrong JSON type falls through to the end and gives none as well.
std::optional<QVariant> decode(const QJsonValue& json)
{
    const QJsonObject o = json.toObject();
    // JSON that isn't an object reads as an empty one and is turned away here too.
    if (o.size() != 1)
        return std::nullopt;
    const QString kind = o.begin().key();
    const QJsonValue v = o.begin().value();
    if (kind == u"bool" && v.isBool()) return QVariant(v.toBool());
    if (kind == u"int" && v.isString()) {
        bool ok = false;
        const qint64 i = v.toString().toLongLong(&ok);
        if (ok) return QVariant(i);
    }
    if (kind == u"double") {
        if (v.isDouble()) return QVariant(v.toDouble());
        const QString s = v.toString();
        if (s == u"nan") return QVariant(std::numeric_limits<double>::quiet_NaN());
        if (s == u"inf") return QVariant(std::numeric_limits<double>::infinity());
        if (s == u"-inf") return QVariant(-std::numeric_limits<double>::infinity());
    }
    if (kind == u"string" && v.isString()) return QVariant(v.toString());
    if (kind == u"data" && v.isString()) return QVariant(QByteArray::fromBase64(v.toString().toLatin1()));
    if (kind == u"date" && v.isString()) {
        const QDateTime d = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        if (d.isValid()) return QVariant(d.toUTC());
    }
    if (kind == u"list" && v.isArray()) {
        QVariantList out;
        for (const QJsonValue& e : v.toArray()) {
            auto d = decode(e);
            // A bad element fails the whole list, and likewise a dict, so no half-read value is
            // taken for the saved one.
            if (!d) return std::nullopt;
            out << *d;
        }
        return QVariant(out);
    }
    if (kind == u"dict" && v.isObject()) {
        QVariantMap out;
        const QJsonObject m = v.toObject();
        for (auto it = m.begin(); it != m.end(); ++it) {
            auto d = decode(it.value());
            if (!d) return std::nullopt;
            out.insert(it.key(), *d);
        }
        return QVariant(out);
    }
    return std::nullopt;
}

// A double converted to an integer, where C++ would leave NaN, infinities and values out of
// range undefined.
qint64 truncated(double d)
{
    if (std::isnan(d)) return 0;
    // The literal rounds to 2^63 as a double, the first value that no longer fits; hence >= and
    // not >.
    if (d >= 9223372036854775807.0) return std::numeric_limits<qint64>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
    return qint64(d);
}

// Reads text as a number with a decimal point, whatever the user's locale. The whole trimmed text
// must be a number: " 2.5 " gives 2.5 and "2.5x" gives none.
std::optional<double> numberInText(const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok) return d;
    return std::nullopt;
}

const Logger& log() { return SharedLoggers::app(); }

} // namespace

UserDefaults::UserDefaults(QString persistentPath, const QStringList& arguments, QObject* parent)
    : QObject(parent), path_(std::move(persistentPath)), arguments_(argumentDomain(arguments))
{
    load();
}

// A queued write is dropped with the object, so changes still waiting are written here.
UserDefaults::~UserDefaults() { synchronize(); }

QString UserDefaults::standardPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Tavik/defaults.json");
}

// Reads "-key value" pairs, skipping the program name at index 0. From app, -showBattery, NO,
// file, -x, 1 it takes showBattery as "NO" and x as "1". The word after a key is its value even if
// it starts with a dash, and a last key without a value is ignored. Values stay text, which is why
// the converters accept text.
QVariantMap UserDefaults::argumentDomain(const QStringList& arguments)
{
    QVariantMap out;
    for (qsizetype i = 1; i + 1 < arguments.size();) {
        const QString& a = arguments[i];
        if (a.size() > 1 && a.startsWith(u'-')) {
            out.insert(a.mid(1), arguments[i + 1]);
            i += 2;
        } else {
            i += 1;
        }
    }
    return out;
}

void UserDefaults::load()
{
    if (path_.isEmpty())
        return;
    QFile file(path_);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        log().error("Couldn't read the settings file %{public}s: %{public}s", path_, file.errorString());
        return;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    // Wrong shapes read as empty objects, so the loop below is skipped; the flag on the next line
    // still notes a parse error or a root that isn't an object.
    const QJsonObject values = doc.object().value(QStringLiteral("values")).toObject();
    bool damaged = error.error != QJsonParseError::NoError || !doc.isObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        // Entries are judged one by one, so a bad one doesn't cost the user the others.
        if (auto v = decode(it.value()))
            persistent_.insert(it.key(), *v);
        else
            damaged = true;
    }
    if (damaged) {
        // Keep what could not be read instead of overwriting it with the next change.
        const QString aside = path_ + QStringLiteral(".damaged-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmss"));
        QFile::copy(path_, aside);
        log().error("The settings file %{public}s is damaged; kept a copy at %{public}s", path_, aside);
    }
}

// Adds to the defaults already registered, replacing those with the same key. They are never
// saved, and a value of a kind the store can't keep is skipped.
void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        const QVariant n = normalized(it.value());
        if (n.isValid())
            registered_.insert(it.key(), n);
    }
}

// The first layer that has the key wins, whatever the value's type. With -showBattery NO on the
// command line, a later change to showBattery is saved but reads still give "NO".
QVariant UserDefaults::object(const QString& key) const
{
    if (auto it = arguments_.constFind(key); it != arguments_.cend()) return *it;
    if (auto it = persistent_.constFind(key); it != persistent_.cend()) return *it;
    if (auto it = registered_.constFind(key); it != registered_.cend()) return *it;
    return {};
}

// Looks only at the saved layer, so an argument or a default never shows up here.
QVariant UserDefaults::persistentObject(const QString& key) const { return persistent_.value(key); }

// Text counts as true when it is yes or true in any case, or a number other than zero: "TRUE" and
// "0.5" are true, "0" and "on" are false. Dates, data, lists and maps are false.
bool UserDefaults::toBool(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::LongLong: return v.toLongLong() != 0;
    case QMetaType::Double: return v.toDouble() != 0;
    case QMetaType::QString: {
        const QString t = v.toString().trimmed();
        if (t.compare(u"yes", Qt::CaseInsensitive) == 0 || t.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        const auto d = numberInText(t);
        return d && *d != 0;
    }
    default: return false;
    }
}

qint64 UserDefaults::toInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    case QMetaType::LongLong: return v.toLongLong();
    case QMetaType::Double: return truncated(v.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        // Tries whole numbers first, because going through a double would round large ones. Only
        // then is "2.9" read as a double and cut to 2.
        const qint64 i = v.toString().trimmed().toLongLong(&ok);
        if (ok) return i;
        const auto d = numberInText(v.toString());
        return d ? truncated(*d) : 0;
    }
    default: return 0;
    }
}

// Gives 0 for a missing key and for values that aren't numbers, so a caller can't tell either from
// a stored 0.
double UserDefaults::toDouble(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    case QMetaType::LongLong: return double(v.toLongLong());
    case QMetaType::Double: return v.toDouble();
    case QMetaType::QString: return numberInText(v.toString()).value_or(0);
    default: return 0;
    }
}

std::optional<QString> UserDefaults::toText(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString();
    case QMetaType::Bool: return QString::number(v.toBool() ? 1 : 0);
    case QMetaType::LongLong: return QString::number(v.toLongLong());
    // The shortest text that reads back as the same double, so 0.1 gives "0.1" and no string of
    // rounding digits.
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default: return std::nullopt;
    }
}

std::optional<QStringList> UserDefaults::toStringList(const QVariant& v)
{
    // Values that went through normalized() arrive as a QVariantList and take the path below.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList out;
    for (const QVariant& e : v.toList()) {
        // No element is converted: a list of "a" and 1 gives none, not "a" and "1".
        if (e.typeId() != QMetaType::QString)
            return std::nullopt;
        out << e.toString();
    }
    return out;
}

bool UserDefaults::boolForKey(const QString& key) const { return toBool(object(key)); }
qint64 UserDefaults::integerForKey(const QString& key) const { return toInteger(object(key)); }
double UserDefaults::doubleForKey(const QString& key) const { return toDouble(object(key)); }
std::optional<QString> UserDefaults::stringForKey(const QString& key) const { return toText(object(key)); }
std::optional<QStringList> UserDefaults::stringArrayForKey(const QString& key) const { return toStringList(object(key)); }

std::optional<QByteArray> UserDefaults::dataForKey(const QString& key) const
{
    const QVariant v = object(key);
    // Only real data counts. A command-line value for the key is text, so it hides saved data and
    // gives none.
    if (v.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v.toByteArray();
}

void UserDefaults::setObject(const QString& key, const QVariant& value)
{
    // Setting an invalid value means removing the key.
    if (!value.isValid()) {
        removeObject(key);
        return;
    }
    const QVariant n = normalized(value);
    // The value saved earlier stays in place when the new one is refused.
    if (!n.isValid()) {
        log().error("Refused to store %{public}s: values of type %{public}s can't be kept", key, QString::fromUtf8(value.typeName()));
        return;
    }
    persistent_.insert(key, n);
    scheduleWrite();
}

// Reads fall back to the registered default afterwards, unless an argument sets the key. Removing
// a key that isn't saved causes no write.
void UserDefaults::removeObject(const QString& key)
{
    if (persistent_.remove(key) > 0)
        scheduleWrite();
}

void UserDefaults::scheduleWrite()
{
    dirty_ = true;
    // One queued write is enough, as it saves whatever the values are when it runs.
    if (path_.isEmpty() || writeQueued_)
        return;
    writeQueued_ = true;
    // Writes of one turn of the event loop go to disk together.
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before writing, so a change made after this point queues a write of its own.
        writeQueued_ = false;
        synchronize();
    }, Qt::QueuedConnection);
}

// Writes the whole saved layer at once. Returns true also when there is nothing to write or no
// path, and false only when the write failed.
bool UserDefaults::synchronize()
{
    if (!dirty_ || path_.isEmpty())
        return true;
    QJsonObject values;
    for (auto it = persistent_.begin(); it != persistent_.end(); ++it)
        values.insert(it.key(), encode(it.value()));
    const QJsonObject root{{QStringLiteral("format"), 1}, {QStringLiteral("values"), values}};

    QDir().mkpath(QFileInfo(path_).absolutePath());
    // QSaveFile writes to a temporary file and replaces the real one on commit, so a failure
    // midway leaves the previous settings whole.
    QSaveFile file(path_);
    const bool ok = file.open(QIODevice::WriteOnly)
        && file.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) >= 0
        && file.commit();
    // The store stays dirty, so the next change, a direct call or the destructor tries again.
    if (!ok) {
        log().error("Couldn't write the settings to %{public}s: %{public}s", path_, file.errorString());
        return false;
    }
    dirty_ = false;
    return true;
}

} // namespace tavik
