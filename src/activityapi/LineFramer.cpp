/*
 * Buffers a byte stream and hands it out line by line. Taking a line only moves start_ forward,
 * and a later append() drops the taken bytes.
 */
#include "activityapi/LineFramer.h"

namespace tavik {

void LineFramer::append(QByteArrayView bytes)
{
    compact();
    buffer_.append(bytes.data(), bytes.size());
}

qsizetype LineFramer::firstNewline() const
{
    const qsizetype at = buffer_.indexOf('\n', start_ + scanned_);
    // Lets the next search resume here: with "ab" buffered this is 2, and once "c\n" arrives the
    // search begins at the "c".
    scanned_ = (at < 0 ? buffer_.size() : at) - start_;
    return at;
}

std::optional<QByteArray> LineFramer::takeLine()
{
    const qsizetype at = firstNewline();
    if (at < 0)
        return std::nullopt;
    QByteArray line = buffer_.mid(start_, at - start_);
    start_ = at + 1;
    scanned_ = 0;
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    }
    return line;
}

QByteArray LineFramer::takeAll()
{
    QByteArray rest = buffer_.mid(start_);
    buffer_.clear();
    start_ = 0;
    scanned_ = 0;
    return rest;
}

void LineFramer::compact()
{
    // Drop taken bytes only once they outweigh the rest, so each byte moves a bounded number
    // of times.
    if (start_ > 0 && start_ >= buffer_.size() - start_) {
        // scanned_ counts from start_, so it stays right when the bytes before start_ go.
        buffer_.remove(0, start_);
        start_ = 0;
    }
}

bool LineFramer::isBlank(QByteArrayView line)
{
    for (const char c : line)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    return true;
}

} // namespace tavik
