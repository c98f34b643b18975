#pragma once

#include <QObject>

namespace tavik {

// What the activity center and the notch reach of the shared volume monitor of the default
// output device.
class AbstractVolumeMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(float level READ level NOTIFY levelChanged)

public:
    using QObject::QObject;

    // From 0 to 1.
    virtual float level() const = 0;
    // Clamps to 0...1 and writes it as the device's volume; false, changing nothing, when there is
    // no device, it cannot be set or the write fails.
    virtual bool setVolume(float level) = 0;

Q_SIGNALS:
    void levelChanged();
};

} // namespace tavik
