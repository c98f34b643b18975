#pragma once

#include "notch/style/AccessibilityPreferences.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavik {

// The foreground style of three emphasis levels: white at an opacity that rises with Increase
// Contrast. In QML the singleton's primary, secondary and tertiary follow the shared
// preferences, so text recolours in place when the setting changes.
class NotchTextStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)

public:
    enum class Level { Primary, Secondary, Tertiary };
    Q_ENUM(Level)

    static constexpr qreal opacity(Level level, Contrast contrast)
    {
        const bool up = contrast == Contrast::Increased;
        switch (level) {
        case Level::Primary: return up ? 1.0 : 0.9;
        case Level::Secondary: return up ? 0.85 : 0.6;
        case Level::Tertiary: return up ? 0.75 : 0.45;
        }
        return 1.0;
    }
    static QColor color(Level level, Contrast contrast);

    explicit NotchTextStyle(QObject* parent = nullptr);

    Q_INVOKABLE QColor color(tavik::NotchTextStyle::Level level) const;
    QColor primary() const { return color(Level::Primary); }
    QColor secondary() const { return color(Level::Secondary); }
    QColor tertiary() const { return color(Level::Tertiary); }

Q_SIGNALS:
    void changed();
};

} // namespace tavik
