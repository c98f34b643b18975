#pragma once

#include "app/core/Scheduler.h"
#include "notch/AbstractFullscreenDetector.h"
#include "notch/DesktopWindowList.h"

#include <memory>

namespace tavik {

// Keeps the set of displays that show a full-screen application: scans on every trigger of the
// window list and once more a little later, when window managers have settled.
class FullscreenDetector final : public AbstractFullscreenDetector {
public:
    static constexpr Duration kRecheckDelay = std::chrono::milliseconds(700);

    FullscreenDetector(Scheduler& scheduler, std::unique_ptr<DesktopWindowList> windows);
    ~FullscreenDetector() override;

    void start() override;
    QSet<quint32> fullscreenDisplays() const override { return fullscreenDisplays_; }
    void scheduleRecheck();
    void check();
    QSet<quint32> scan() const;

private:
    Scheduler& scheduler_;
    std::unique_ptr<DesktopWindowList> windows_;
    QSet<quint32> fullscreenDisplays_;
    ScopedTask recheckTask_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool started_ = false;
};

} // namespace tavik
