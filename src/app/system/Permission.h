#pragma once

#include "app/core/EnumStrings.h"

#include <QString>

namespace tavik {

// The system permissions the app can use.
enum class Permission { calendars, accessibility, pasteFromOtherApps, automation };

template <> struct EnumStrings<Permission> {
    static constexpr std::array table{
        std::pair{Permission::calendars, "calendars"},
        std::pair{Permission::accessibility, "accessibility"},
        std::pair{Permission::pasteFromOtherApps, "pasteFromOtherApps"},
        std::pair{Permission::automation, "automation"},
    };
};

enum class PermissionStatus { granted, notAsked, off, asksEachTime, restricted, perApp };

template <> struct EnumStrings<PermissionStatus> {
    static constexpr std::array table{
        std::pair{PermissionStatus::granted, "granted"},
        std::pair{PermissionStatus::notAsked, "notAsked"},
        std::pair{PermissionStatus::off, "off"},
        std::pair{PermissionStatus::asksEachTime, "asksEachTime"},
        std::pair{PermissionStatus::restricted, "restricted"},
        std::pair{PermissionStatus::perApp, "perApp"},
    };
};

// Whether the system asks with an alert of its own the first time the app uses the service.
bool isAskedInApp(Permission permission);
// The page of System Settings that holds the permission.
QString settingsURL(Permission permission);

// What the permission centre waits for: the system's alert for a permission to be on screen,
// or the user to come back from System Settings.
struct PermissionWait {
    enum class Kind { alert, systemSettings };
    Kind kind = Kind::alert;
    Permission permission = Permission::calendars;

    static PermissionWait alert(Permission p) { return {Kind::alert, p}; }
    static PermissionWait systemSettings(Permission p) { return {Kind::systemSettings, p}; }
    bool operator==(const PermissionWait&) const = default;
    // "alert(accessibility)", "systemSettings(calendars)".
    QString description() const;
};

} // namespace tavik
