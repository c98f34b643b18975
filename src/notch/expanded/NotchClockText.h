#pragma once

#include <QDateTime>
#include <QFont>
#include <QLocale>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavik {

// The texts of the Home clock in the user's locale: the weekday, month and day (the locale's long
// date without the year) in upper case, and the hour and minute.
class NotchClockText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QFont dateFont READ dateFont CONSTANT)
    Q_PROPERTY(QFont timeFont READ timeFont CONSTANT)

public:
    using QObject::QObject;

    // 10.5-pt semibold with 0.7 pt of tracking; 72-pt bold condensed.
    static QFont dateFont();
    static QFont timeFont();

    static QString dateText(const QDateTime& time, const QLocale& locale = QLocale());
    static QString timeText(const QDateTime& time, const QLocale& locale = QLocale());
    // Until the start of the next minute, when the clock shows new texts.
    static int msecsToNextMinute(const QDateTime& time);

    Q_INVOKABLE QString date(const QDateTime& time) const { return dateText(time); }
    Q_INVOKABLE QString time(const QDateTime& time) const { return timeText(time); }
    Q_INVOKABLE int untilNextMinute() const { return msecsToNextMinute(QDateTime::currentDateTime()); }
};

} // namespace tavik
