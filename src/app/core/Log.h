#pragma once

#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace tavik {

enum class LogLevel { Debug, Info, Notice, Error, Fault };

// One argument of a log message. Formats mark arguments "%{public}s" or "%{private}s";
// private ones are written as "<private>", public and unmarked ones as they are.
class LogArg {
public:
    LogArg(const QString& s) : value_(s) {}
    LogArg(const char* s) : value_(QString::fromUtf8(s)) {}
    LogArg(QStringView s) : value_(s.toString()) {}
    LogArg(const std::string& s) : value_(QString::fromStdString(s)) {}
    LogArg(bool b) : value_(qint64(b)) {}
    LogArg(int v) : value_(qint64(v)) {}
    LogArg(long v) : value_(qint64(v)) {}
    LogArg(long long v) : value_(qint64(v)) {}
    LogArg(unsigned v) : value_(quint64(v)) {}
    LogArg(unsigned long v) : value_(quint64(v)) {}
    LogArg(unsigned long long v) : value_(quint64(v)) {}
    LogArg(double v) : value_(v) {}

    using Value = std::variant<qint64, quint64, double, QString>;
    const Value& value() const { return value_; }

private:
    Value value_;
};

struct LogRecord {
    QString category;
    LogLevel level = LogLevel::Notice;
    QString message;
};

// Fills a format of the system log ("%{public}s", "%ld", "%.1f", "%@", "%%") with arguments.
QString formatLogMessage(const char* format, const std::vector<LogArg>& args);

// A logger of one category under the subsystem "com.orvatesk.tavik". Cheap to copy; usable from
// any thread. QT_LOGGING_RULES filters it by "com.orvatesk.tavik.<category>".
class Logger {
public:
    template <class... Args> void debug(const char* format, const Args&... args) const { write(LogLevel::Debug, format, {LogArg(args)...}); }
    template <class... Args> void info(const char* format, const Args&... args) const { write(LogLevel::Info, format, {LogArg(args)...}); }
    template <class... Args> void notice(const char* format, const Args&... args) const { write(LogLevel::Notice, format, {LogArg(args)...}); }
    template <class... Args> void error(const char* format, const Args&... args) const { write(LogLevel::Error, format, {LogArg(args)...}); }
    template <class... Args> void fault(const char* format, const Args&... args) const { write(LogLevel::Fault, format, {LogArg(args)...}); }

    QString category() const;
    const QLoggingCategory& qtCategory() const;

    struct Impl;

private:
    friend Logger makeLogger(const char* category);
    explicit Logger(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    void write(LogLevel level, const char* format, const std::vector<LogArg>& args) const;
    std::shared_ptr<const Impl> impl_;
};

inline constexpr char kLogSubsystem[] = "com.orvatesk.tavik";

// The same category always gives the same logger.
Logger makeLogger(const char* category);

// The four loggers that several areas share.
namespace SharedLoggers {
const Logger& app();
const Logger& notch();
const Logger& nowPlaying();
const Logger& privacy();
} // namespace SharedLoggers

// Receivers of every record, whatever the logging rules say; tests capture with them.
using LogSink = std::function<void(const LogRecord&)>;
int addLogSink(LogSink sink);
void removeLogSink(int id);

// Collects the records written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogRecord> records() const;
    // Messages of one category (all categories when empty), in order.
    QStringList messages(const QString& category = {}) const;
    bool contains(const QString& message, const QString& category = {}) const;
    int count(const QString& message, const QString& category = {}) const;
    void clear();

private:
    struct State;
    std::shared_ptr<State> state_;
    int id_ = 0;
};

} // namespace tavik
