#include "notch/expanded/NotchClockText.h"

#include <QRegularExpression>

namespace tavik {

QFont NotchClockText::dateFont()
{
    QFont f;
    f.setPixelSize(11); // 10.5 pt; pixel sizes are whole
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    return f;
}

QFont NotchClockText::timeFont()
{
    QFont f;
    f.setPixelSize(72);
    f.setBold(true);
    f.setStretch(QFont::Condensed);
    return f;
}

QString NotchClockText::dateText(const QDateTime& time, const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    // The year and the separator that joins it to the rest ("dddd, MMMM d, yyyy", "d. MMMM yyyy").
    static const QRegularExpression year(QStringLiteral("[\\s,./-]*y+[\\s.]*|y+[\\s,./-]*"));
    format.remove(year);
    format = format.trimmed();
    return locale.toString(time.date(), format).toUpper();
}

QString NotchClockText::timeText(const QDateTime& time, const QLocale& locale)
{
    // Hour and minute only, whatever the locale's short format adds.
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?|\\s*t+"));
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(seconds);
    return locale.toString(time.time(), format.trimmed());
}

int NotchClockText::msecsToNextMinute(const QDateTime& time)
{
    const QTime t = time.time();
    return 60000 - (t.second() * 1000 + t.msec());
}

} // namespace tavik
