#pragma once

#include <QObject>

#include <optional>

namespace tavik {

// One audio output device; defined by the now-playing subsystem.
struct AudioOutput;

// What the activity center holds of the shared audio-output model. It calls none of it; the
// views and modules that reach the hub do.
class AbstractAudioOutputs : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The outputs in the model's sort order.
    virtual qsizetype outputCount() const = 0;
    // Null outside 0 ..< outputCount().
    virtual const AudioOutput* output(qsizetype index) const = 0;
    // The device id of the system's default output, or none.
    virtual std::optional<quint32> currentID() const = 0;
    // Reloads the outputs and the current id from the source, changing each only when it differs.
    virtual void refresh() = 0;

Q_SIGNALS:
    void outputsChanged();
    void currentIDChanged();
};

} // namespace tavik
