#pragma once

#include <QHash>
#include <QString>

#include <utility>

namespace tavik {

// The identity of a live activity. Two activities with equal ids are the same activity to the
// activity center; equality is that of the text (exact, case-sensitive).
struct ActivityID {
    QString rawValue;

    ActivityID() = default;
    ActivityID(const char* text) : rawValue(QString::fromUtf8(text)) {}
    ActivityID(QString text) : rawValue(std::move(text)) {}

    bool operator==(const ActivityID&) const = default;
};

inline size_t qHash(const ActivityID& id, size_t seed = 0) noexcept { return qHash(id.rawValue, seed); }

} // namespace tavik
