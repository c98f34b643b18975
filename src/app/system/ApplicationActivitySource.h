#pragma once

#include "app/core/NotificationCenter.h"

#include <optional>

namespace tavik {

// Tells which application is frontmost and posts kWorkspaceDidActivateApplicationNotification
// and kWorkspaceDidTerminateApplicationNotification, with the RunningApplication under
// kWorkspaceApplicationKey, on its notification centre.
class ApplicationActivitySource {
public:
    virtual ~ApplicationActivitySource() = default;
    virtual NotificationCenter& notificationCenter() = 0;
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
};

} // namespace tavik
