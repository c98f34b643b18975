#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>

namespace tavik {

// Enumerations with string raw values specialise this with one table of (case, raw string) in
// case order; toString, fromString and allCases then serve every such enumeration alike.
template <class E> struct EnumStrings;

template <class E> QString toString(E value)
{
    for (const auto& [c, raw] : EnumStrings<E>::table)
        if (c == value)
            return QString::fromUtf8(raw);
    return {};
}

// Exact, case-sensitive match; any other text gives no value.
template <class E> std::optional<E> fromString(QStringView text)
{
    for (const auto& [c, raw] : EnumStrings<E>::table)
        if (text == QLatin1StringView(raw))
            return c;
    return std::nullopt;
}

template <class E> auto allCases()
{
    std::array<E, std::tuple_size_v<decltype(EnumStrings<E>::table)>> out{};
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = EnumStrings<E>::table[i].first;
    return out;
}

} // namespace tavik
