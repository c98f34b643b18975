#pragma once

#include "activity/AbsentServices.h"
#include "activity/AbstractNowPlayingService.h"
#include "activity/AbstractVolumeMonitor.h"
#include "activity/Announcer.h"
#include "notch/Haptics.h"

#include <vector>

namespace tavik::test {

// Now playing with or without a track, recording the commands it is sent.
class FakeNowPlaying final : public AbstractNowPlayingService {
    Q_OBJECT

public:
    bool hasTrack = false;
    std::vector<NowPlayingCommand> commands;

    // The notch only asks whether a track is known; any non-null record serves.
    const NowPlayingInfo* info() const override { return hasTrack ? reinterpret_cast<const NowPlayingInfo*>(this) : nullptr; }
    QImage ambientArtwork() const override { return {}; }
    std::optional<QString> unavailableReason() const override { return std::nullopt; }
    void send(NowPlayingCommand c) override { commands.push_back(c); }
    void togglePlayPause() override {}
};

// A volume that takes what it is given within 0...1, or refuses.
class FakeVolume final : public AbstractVolumeMonitor {
    Q_OBJECT

public:
    float value = 0.5f;
    bool accepts = true;
    float level() const override { return value; }
    bool setVolume(float l) override
    {
        if (!accepts)
            return false;
        value = std::clamp(l, 0.0f, 1.0f);
        Q_EMIT levelChanged();
        return true;
    }
};

class SilentAnnouncer final : public Announcer {
public:
    void announce(const QString&, int) override {}
};

class FakeHaptics final : public HapticPerformer {
public:
    std::vector<Pattern> performed;
    void perform(Pattern p) override { performed.push_back(p); }
};

} // namespace tavik::test
