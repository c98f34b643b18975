#pragma once

#include "activity/AbstractAudioOutputs.h"
#include "activity/AbstractNowPlayingService.h"
#include "activity/AbstractVolumeMonitor.h"

namespace tavik {

// What the app wires until now playing and the system indicators exist: no track, no reason, no
// artwork, no outputs, a volume that cannot be set. Commands go nowhere.

class AbsentNowPlayingService final : public AbstractNowPlayingService {
    Q_OBJECT

public:
    using AbstractNowPlayingService::AbstractNowPlayingService;
    const NowPlayingInfo* info() const override { return nullptr; }
    QImage ambientArtwork() const override { return {}; }
    std::optional<QString> unavailableReason() const override { return std::nullopt; }
    void send(NowPlayingCommand) override {}
    void togglePlayPause() override {}
};

class AbsentVolumeMonitor final : public AbstractVolumeMonitor {
    Q_OBJECT

public:
    using AbstractVolumeMonitor::AbstractVolumeMonitor;
    float level() const override { return 0; }
    bool setVolume(float) override { return false; }
};

class AbsentAudioOutputs final : public AbstractAudioOutputs {
    Q_OBJECT

public:
    using AbstractAudioOutputs::AbstractAudioOutputs;
    qsizetype outputCount() const override { return 0; }
    const AudioOutput* output(qsizetype) const override { return nullptr; }
    std::optional<quint32> currentID() const override { return std::nullopt; }
    void refresh() override {}
};

} // namespace tavik
