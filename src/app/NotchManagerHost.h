/*
 * Adapts the notch manager to the small interface that the delegate calls, and owns the manager.
 */
#pragma once

#include "AppDelegate.h"

#include "notch/NotchManager.h"

#include <memory>

namespace tavik {

// The notch manager as the delegate reaches it.
class NotchManagerHost final : public NotchHost {
public:
    // The manager must not be null, as the methods below dereference it directly.
    explicit NotchManagerHost(std::unique_ptr<NotchManager> manager) : manager_(std::move(manager)) {}
    bool isAnyNotchOpen() const override { return manager_->isAnyOpen(); }
    void toggleNotchUnderPointer() override { manager_->toggleFromShortcut(); }
    NotchManager& manager() const { return *manager_; }

private:
    std::unique_ptr<NotchManager> manager_;
};

} // namespace tavik
