/*
 * Declares the choices offered by three settings and pairs each choice with its text. The enums
 * live in a namespace with Qt meta-object data, which Q_ENUM_NS needs, and are then brought into
 * tavik under their short names. The EnumStrings tables map in both directions by plain pairs, so
 * a new enumerator needs a row of its own.
 */
#pragma once

#include "EnumStrings.h"

#include <QObject>

namespace tavik {
namespace settings {
Q_NAMESPACE

// Which screens get a notch.
enum class DisplayMode { Automatic, Primary, All };
Q_ENUM_NS(DisplayMode)

// The sound played when a countdown ends.
enum class TimerSound { None, Glass, Hero, Ping, Purr, Submarine };
Q_ENUM_NS(TimerSound)

// How long keep-awake holds when switched on with one click.
enum class KeepAwakeDuration { Indefinitely, ThirtyMinutes, OneHour, TwoHours, WhileTimerRuns };
Q_ENUM_NS(KeepAwakeDuration)

} // namespace settings

using settings::DisplayMode;
using settings::KeepAwakeDuration;
using settings::TimerSound;

template <> struct EnumStrings<DisplayMode> {
    // The array's type is deduced from its rows, which works because std::pair turns every
    // literal, whatever its length, into a const char pointer.
    static constexpr std::array table{
        std::pair{DisplayMode::Automatic, "automatic"},
        std::pair{DisplayMode::Primary, "primary"},
        std::pair{DisplayMode::All, "all"},
    };
};

template <> struct EnumStrings<TimerSound> {
    static constexpr std::array table{
        std::pair{TimerSound::None, "none"},
        std::pair{TimerSound::Glass, "Glass"},
        std::pair{TimerSound::Hero, "Hero"},
        std::pair{TimerSound::Ping, "Ping"},
        std::pair{TimerSound::Purr, "Purr"},
        std::pair{TimerSound::Submarine, "Submarine"},
    };
};

template <> struct EnumStrings<KeepAwakeDuration> {
    static constexpr std::array table{
        std::pair{KeepAwakeDuration::Indefinitely, "indefinitely"},
        std::pair{KeepAwakeDuration::ThirtyMinutes, "thirtyMinutes"},
        std::pair{KeepAwakeDuration::OneHour, "oneHour"},
        std::pair{KeepAwakeDuration::TwoHours, "twoHours"},
        std::pair{KeepAwakeDuration::WhileTimerRuns, "whileTimerRuns"},
    };
};

} // namespace tavik
