#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace tavik {

// Cuts received bytes into lines at each newline (0x0A, not part of the line). A carriage
// return before the newline stays in the line. Taking many short lines out of a full buffer
// costs time in proportion to their bytes, not to the buffer's size per line.
class LineFramer {
public:
    void append(QByteArrayView bytes);
    // The bytes before the first newline, removed together with the newline; nothing when no
    // newline has arrived.
    std::optional<QByteArray> takeLine();
    // Everything buffered, as the last line of a client that has finished sending.
    QByteArray takeAll();
    bool hasNewline() const { return firstNewline() >= 0; }
    qsizetype size() const { return buffer_.size() - start_; }
    bool isEmpty() const { return size() == 0; }

    // Empty, or only spaces, tabs, line feeds and carriage returns.
    static bool isBlank(QByteArrayView line);

private:
    qsizetype firstNewline() const;
    void compact();

    QByteArray buffer_;
    qsizetype start_ = 0;           // bytes before it are already taken
    mutable qsizetype scanned_ = 0; // bytes from start_ known to hold no newline
};

} // namespace tavik
