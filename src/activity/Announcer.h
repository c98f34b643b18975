#pragma once

#include <QString>

namespace tavik {

// The medium priority of screen-reader announcements, used for every short-lived event.
inline constexpr int kAnnouncementPriority = 50;

// Asks assistive technology to speak a text.
class Announcer {
public:
    virtual ~Announcer() = default;
    virtual void announce(const QString& text, int priority) = 0;
};

// The app's announcer. Qt 6.4 offers no announcement to screen readers, so it only notes the
// request in the debug log; without an application object it does nothing.
class LogAnnouncer final : public Announcer {
public:
    void announce(const QString& text, int priority) override;
};

} // namespace tavik
