#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

namespace tavik {

// The now-playing record; defined by the now-playing subsystem. The notch core only asks
// whether there is one.
struct NowPlayingInfo;

// Playback commands a now-playing provider takes.
enum class NowPlayingCommand { Play, Pause, TogglePlayPause, NextTrack, PreviousTrack };

// What the activity center and the notch reach of the shared now-playing service.
class AbstractNowPlayingService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasInfo READ hasInfo NOTIFY infoChanged)
    Q_PROPERTY(QImage ambientArtwork READ ambientArtwork NOTIFY ambientArtworkChanged)

public:
    using QObject::QObject;

    // The current track (playing or paused), or null while no player reports one.
    virtual const NowPlayingInfo* info() const = 0;
    bool hasInfo() const { return info() != nullptr; }
    // Derived from the current track's artwork; a null image when there is none.
    virtual QImage ambientArtwork() const = 0;
    // Why the now-playing source is unavailable, or none while it is available.
    virtual std::optional<QString> unavailableReason() const = 0;
    // Passes a transport command through the current provider to the current player. Fire and
    // forget: no result, no failure.
    virtual void send(NowPlayingCommand command) = 0;
    // With a track present, toggles play/pause and flips the known playing state at once.
    virtual void togglePlayPause() = 0;

Q_SIGNALS:
    void infoChanged();
    void ambientArtworkChanged();
    void unavailableReasonChanged();
};

} // namespace tavik
