#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tavik {

// The answer to every request line: `ok`, and the error text when the request failed.
struct ActivityResponse {
    bool ok = true;
    std::optional<QString> error;

    static ActivityResponse success() { return {}; }
    static ActivityResponse failure(const QString& message) { return {false, message}; }

    bool operator==(const ActivityResponse&) const = default;

    // One JSON object with "/" escaped and non-ASCII as plain UTF-8, without the newline (the
    // server adds it). Empty if it cannot be encoded.
    QByteArray encode() const;
    // As a client reads it: `ok` required, `error` optional.
    static std::optional<ActivityResponse> decode(QByteArrayView line);
};

} // namespace tavik
