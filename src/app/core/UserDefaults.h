#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace tavik {

// The app's key-value preferences, looked up as the platform's user defaults are: the launch
// arguments ("-Key value", read-only, never stored) over the persistent domain (a file written
// atomically) over the registered defaults (never stored).
//
// Values keep their kind: boolean, 64-bit integer, double (non-finite ones too), text, date,
// data, list and dictionary. The typed readers convert as the platform's do.
class UserDefaults final : public QObject {
    Q_OBJECT

public:
    // An empty path keeps the persistent domain in memory only.
    explicit UserDefaults(QString persistentPath, const QStringList& arguments = {}, QObject* parent = nullptr);
    ~UserDefaults() override;

    // "$XDG_CONFIG_HOME/Tavik/defaults.json".
    static QString standardPath();
    // The "-Key value" pairs of a command line (its first element is the program). Pairing is
    // strict: a key's value is the next argument whatever it looks like, so "-hoverDelay -1"
    // gives hoverDelay = "-1".
    static QVariantMap argumentDomain(const QStringList& arguments);

    void registerDefaults(const QVariantMap& defaults);

    // The value that answers for the key, or an invalid variant.
    QVariant object(const QString& key) const;
    // The value stored in the persistent domain alone.
    QVariant persistentObject(const QString& key) const;
    QVariantMap persistentDomain() const { return persistent_; }

    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    std::optional<QString> stringForKey(const QString& key) const;
    std::optional<QStringList> stringArrayForKey(const QString& key) const;
    std::optional<QByteArray> dataForKey(const QString& key) const;

    // Stores into the persistent domain; an invalid variant removes the key. A value of a kind
    // the store cannot keep is refused and logged.
    void setObject(const QString& key, const QVariant& value);
    void setBool(const QString& key, bool value) { setObject(key, value); }
    void setInteger(const QString& key, qint64 value) { setObject(key, value); }
    void setDouble(const QString& key, double value) { setObject(key, value); }
    void setString(const QString& key, const QString& value) { setObject(key, value); }
    void setStringList(const QString& key, const QStringList& value) { setObject(key, value); }
    void setData(const QString& key, const QByteArray& value) { setObject(key, value); }
    void removeObject(const QString& key);

    // Writes pending changes now (they are otherwise written on the next turn of the event
    // loop and on destruction). False when the file could not be written.
    bool synchronize();

    // Conversions of the typed readers, exposed for the readers of other domains.
    static bool toBool(const QVariant& value);
    static qint64 toInteger(const QVariant& value);
    static double toDouble(const QVariant& value);
    static std::optional<QString> toText(const QVariant& value);
    static std::optional<QStringList> toStringList(const QVariant& value);

private:
    void load();
    void scheduleWrite();

    QString path_;
    QVariantMap arguments_;
    QVariantMap persistent_;
    QVariantMap registered_;
    bool dirty_ = false;
    bool writeQueued_ = false;
};

} // namespace tavik
