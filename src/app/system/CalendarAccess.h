#pragma once

#include "app/core/EnumStrings.h"

#include <QObject>

namespace tavik {

enum class CalendarAuthorization { notDetermined, granted, denied, restricted };

template <> struct EnumStrings<CalendarAuthorization> {
    static constexpr std::array table{
        std::pair{CalendarAuthorization::notDetermined, "notDetermined"},
        std::pair{CalendarAuthorization::granted, "granted"},
        std::pair{CalendarAuthorization::denied, "denied"},
        std::pair{CalendarAuthorization::restricted, "restricted"},
    };
};

// What the permission centre uses of the calendar module: its observed authorization, its own
// request for access and its refresh.
class AbstractCalendarAccess : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual CalendarAuthorization authorization() const = 0;
    // Asks for access; the answer arrives later as a change of authorization().
    virtual void requestAccess() = 0;
    // Re-reads the authorization (and reloads what the module shows).
    virtual void refresh() = 0;

Q_SIGNALS:
    void authorizationChanged();
};

// What the app wires until the calendar exists: there is no calendar to grant.
class AbsentCalendarAccess final : public AbstractCalendarAccess {
    Q_OBJECT

public:
    using AbstractCalendarAccess::AbstractCalendarAccess;
    CalendarAuthorization authorization() const override { return CalendarAuthorization::restricted; }
    void requestAccess() override {}
    void refresh() override {}
};

} // namespace tavik
