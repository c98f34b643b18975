#pragma once

#include <QSet>

#include <functional>

namespace tavik {

// Which displays show a full-screen application.
class AbstractFullscreenDetector {
public:
    virtual ~AbstractFullscreenDetector() = default;
    // Called after fullscreenDisplays() changed.
    std::function<void()> onChange = [] {};
    virtual void start() = 0;
    virtual QSet<quint32> fullscreenDisplays() const = 0;
};

} // namespace tavik
