/*
 * Formats printf-like messages and delivers each to the registered sinks first, then to Qt's
 * logging, where the category's filter applies. Loggers are handles to shared Impl objects held in
 * one process-wide registry, whose mutex guards both the logger table and the sinks. Sinks run
 * with that non-recursive mutex held, so a sink must not log, make a logger, or add or remove
 * sinks, or it would deadlock. LogCapture is one such sink and keeps its records in state shared
 * with its callback.
 */
#include "Log.h"

#include <QHash>
#include <QMutex>

#include <cstdio>
#include <map>

namespace tavik {

struct Logger::Impl {
    QString name;
    // QLoggingCategory keeps only the pointer to its name, so these bytes must outlive it and stay
    // unchanged. Members are destroyed in reverse order, which makes the category go first.
    QByteArray qtName;
    std::unique_ptr<QLoggingCategory> category;
};

namespace {

struct Registry {
    QMutex mutex;
    std::map<QByteArray, std::shared_ptr<const Logger::Impl>> loggers;
    std::map<int, LogSink> sinks;
    // Ids start at 1, so the initial 0 of LogCapture::id_ never names a sink.
    int nextSink = 1;
};

Registry& registry()
{
    static Registry r;
    return r;
}

// The stored type decides more than the conversion does: a string is returned whole for any
// conversion, and only f, g, e and x change how a number is written. Precision counts for f, g and
// e alone.
QString formatArg(const LogArg::Value& v, QChar conversion, int precision)
{
    if (const auto* s = std::get_if<QString>(&v))
        return *s;
    if (conversion == u'f' || conversion == u'g' || conversion == u'e') {
        // Strings have already returned; their branch only lets the visitor compile for every
        // alternative.
        const double d = std::visit([](auto x) -> double {
            if constexpr (std::is_same_v<decltype(x), QString>) return 0; else return double(x);
        }, v);
        // printf's rounding, as the system log's formats have.
        char buffer[512];
        // The precision travels through "*": "%.1f" becomes "%.*f" with 1, so 3.14159 gives "3.1".
        // With none given, printf's default of 6 is passed. snprintf cuts longer output at 511
        // characters.
        const char spec[] = {'%', '.', '*', char(conversion.toLatin1()), 0};
        std::snprintf(buffer, sizeof buffer, spec, precision < 0 ? 6 : precision, d);
        return QString::fromLatin1(buffer);
    }
    if (conversion == u'x')
        return std::visit([](auto x) -> QString {
            // Negative integers wrap to 64 bits whatever their first width, so -1 gives sixteen f
            // digits.
            if constexpr (std::is_same_v<decltype(x), QString>) return x;
            else if constexpr (std::is_same_v<decltype(x), double>) return QString::number(x);
            else return QString::number(quint64(x), 16);
        }, v);
    return std::visit([](auto x) -> QString {
        if constexpr (std::is_same_v<decltype(x), QString>) return x;
        else if constexpr (std::is_same_v<decltype(x), double>) return QString::number(x, 'g', 15);
        else return QString::number(x);
    }, v);
}

// Faults map to critical, not to Qt's fatal type, which would end the process.
QtMsgType qtType(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return QtDebugMsg;
    case LogLevel::Info:
    case LogLevel::Notice: return QtInfoMsg;
    case LogLevel::Error: return QtWarningMsg;
    case LogLevel::Fault: return QtCriticalMsg;
    }
    return QtInfoMsg;
}

} // namespace

// Walks the format once and takes the next argument for each conversion: "%{public}s took %.1fs"
// with "scan" and 1.5 gives "scan took 1.5s". A conversion without an argument left writes
// nothing, and surplus arguments are ignored.
QString formatLogMessage(const char* format, const std::vector<LogArg>& args)
{
    const QString f = QString::fromUtf8(format);
    QString out;
    out.reserve(f.size() + 16);
    size_t next = 0;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c != u'%' || i + 1 >= f.size()) {
            out += c;
            continue;
        }
        qsizetype j = i + 1;
        if (f[j] == u'%') {
            out += u'%';
            i = j;
            continue;
        }
        bool isPrivate = false;
        if (f[j] == u'{') {
            const qsizetype close = f.indexOf(u'}', j);
            // With no closing brace the percent sign is plain text and uses up no argument.
            if (close < 0) {
                out += c;
                continue;
            }
            const auto marks = QStringView(f).mid(j + 1, close - j - 1);
            isPrivate = marks.split(u',').contains(u"private");
            j = close + 1;
        }
        int precision = -1;
        if (j < f.size() && f[j] == u'.') {
            qsizetype k = j + 1;
            while (k < f.size() && f[k].isDigit())
                ++k;
            // "%.f" has no digits here and yields 0, as in printf.
            precision = QStringView(f).mid(j + 1, k - j - 1).toInt();
            j = k;
        }
        // Length modifiers carry no information, since LogArg has already widened integers to 64
        // bits.
        while (j < f.size() && (f[j] == u'l' || f[j] == u'h' || f[j] == u'z' || f[j] == u'q'))
            ++j;
        // The format ended inside a specifier, so the rest is copied as it stands.
        if (j >= f.size()) {
            out += QStringView(f).mid(i);
            break;
        }
        const QChar conversion = f[j];
        if (next < args.size())
            out += isPrivate ? QStringLiteral("<private>") : formatArg(args[next].value(), conversion, precision);
        // Private arguments advance the index too, which keeps later conversions on their own
        // values.
        ++next;
        i = j;
    }
    return out;
}

Logger makeLogger(const char* category)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    const QByteArray key(category);
    auto it = r.loggers.find(key);
    if (it == r.loggers.end()) {
        auto impl = std::make_shared<Logger::Impl>();
        impl->name = QString::fromUtf8(category);
        impl->qtName = QByteArray(kLogSubsystem) + '.' + key;
        // Info is the lowest type enabled by default; debug output needs a logging rule.
        impl->category = std::make_unique<QLoggingCategory>(impl->qtName.constData(), QtInfoMsg);
        it = r.loggers.emplace(key, std::move(impl)).first;
    }
    return Logger(it->second);
}

QString Logger::category() const { return impl_->name; }
const QLoggingCategory& Logger::qtCategory() const { return *impl_->category; }

void Logger::write(LogLevel level, const char* format, const std::vector<LogArg>& args) const
{
    // Formatted before the lock is taken, and even for a disabled category, because sinks receive
    // every record.
    const QString message = formatLogMessage(format, args);
    {
        Registry& r = registry();
        QMutexLocker lock(&r.mutex);
        if (!r.sinks.empty()) {
            const LogRecord record{impl_->name, level, message};
            for (const auto& [id, sink] : r.sinks)
                sink(record);
        }
    }
    const QtMsgType type = qtType(level);
    if (!impl_->category->isEnabled(type))
        return;
    QMessageLogger logger(nullptr, 0, nullptr, impl_->category->categoryName());
    // The message is passed through "%s" so that a percent sign in it isn't read as a format
    // again.
    switch (type) {
    case QtDebugMsg: logger.debug("%s", qUtf8Printable(message)); break;
    case QtInfoMsg: logger.info("%s", qUtf8Printable(message)); break;
    case QtWarningMsg: logger.warning("%s", qUtf8Printable(message)); break;
    default: logger.critical("%s", qUtf8Printable(message)); break;
    }
}

namespace SharedLoggers {
// Function-local statics are built on first use, so other static initialisers can call these in
// any order.
const Logger& app() { static const Logger l = makeLogger("app"); return l; }
const Logger& notch() { static const Logger l = makeLogger("notch"); return l; }
const Logger& nowPlaying() { static const Logger l = makeLogger("now-playing"); return l; }
const Logger& privacy() { static const Logger l = makeLogger("privacy"); return l; }
} // namespace SharedLoggers

int addLogSink(LogSink sink)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    const int id = r.nextSink++;
    r.sinks.emplace(id, std::move(sink));
    return id;
}

// Waits for a delivery in progress on another thread; once this returns, the sink isn't called
// again. An unknown id does nothing.
void removeLogSink(int id)
{
    Registry& r = registry();
    QMutexLocker lock(&r.mutex);
    r.sinks.erase(id);
}

struct LogCapture::State {
    mutable QMutex mutex;
    std::vector<LogRecord> records;
};

LogCapture::LogCapture() : state_(std::make_shared<State>())
{
    // Sinks run under the registry lock, so the state's own lock is only taken inside it.
    id_ = addLogSink([state = state_](const LogRecord& record) {
        QMutexLocker lock(&state->mutex);
        state->records.push_back(record);
    });
}

LogCapture::~LogCapture() { removeLogSink(id_); }

std::vector<LogRecord> LogCapture::records() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->records;
}

// Filters the copy that records() returns, so the state's lock isn't held meanwhile.
QStringList LogCapture::messages(const QString& category) const
{
    QStringList out;
    for (const LogRecord& r : records())
        if (category.isEmpty() || r.category == category)
            out << r.message;
    return out;
}

// Matches whole messages exactly, not parts of them.
bool LogCapture::contains(const QString& message, const QString& category) const
{
    return count(message, category) > 0;
}

int LogCapture::count(const QString& message, const QString& category) const
{
    return int(messages(category).count(message));
}

void LogCapture::clear()
{
    QMutexLocker lock(&state_->mutex);
    state_->records.clear();
}

} // namespace tavik
