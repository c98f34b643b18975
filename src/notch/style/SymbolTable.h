#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace tavik {

// The system-symbol names the views draw, each mapped to one SVG of Material Symbols Rounded
// (weight 500) under resources/symbols. Names are the platform's own symbol names, so texts
// and records keep them as given; only this table knows what draws them.
namespace symbols {

struct Entry {
    std::string_view name; // the symbol name, e.g. "play.fill"
    std::string_view file; // the SVG's base name under resources/symbols
};

// Sorted by name: lookups bisect it, and a test checks the order.
inline constexpr std::array kTable{
    Entry{"accessibility", "accessibility_new"},
    Entry{"airplayaudio", "airplay"},
    Entry{"airpods", "earbuds"},
    Entry{"airpodsmax", "headphones"},
    Entry{"airpodspro", "earbuds_2"},
    Entry{"app.dashed", "select"},
    Entry{"apple.logo", "laptop_mac"},
    Entry{"archivebox.fill", "inventory_2-fill"},
    Entry{"arrow.clockwise", "refresh"},
    Entry{"arrow.counterclockwise", "replay"},
    Entry{"arrow.down", "arrow_downward"},
    Entry{"arrow.down.circle", "arrow_circle_down"},
    Entry{"arrow.down.circle.fill", "arrow_circle_down-fill"},
    Entry{"arrow.up", "arrow_upward"},
    Entry{"arrow.up.circle.fill", "arrow_circle_up-fill"},
    Entry{"arrowshape.turn.up.left.fill", "reply-fill"},
    Entry{"backward.fill", "fast_rewind-fill"},
    Entry{"battery.100percent.bolt", "battery_charging_full"},
    Entry{"battery.75percent", "battery_horiz_075"},
    Entry{"beats.headphones", "headphones"},
    Entry{"bell.fill", "notifications-fill"},
    Entry{"bolt.fill", "bolt-fill"},
    Entry{"brain.head.profile", "psychology"},
    Entry{"calendar", "calendar_today"},
    Entry{"calendar.badge.checkmark", "event_available"},
    Entry{"camera.fill", "photo_camera-fill"},
    Entry{"capslock", "keyboard_capslock"},
    Entry{"capslock.fill", "keyboard_capslock_badge-fill"},
    Entry{"checkmark.circle.fill", "check_circle-fill"},
    Entry{"checkmark.seal.fill", "verified-fill"},
    Entry{"chevron.down", "keyboard_arrow_down"},
    Entry{"chevron.right", "chevron_right"},
    Entry{"circle", "circle"},
    Entry{"cloud.sun.fill", "partly_cloudy_day-fill"},
    Entry{"cup.and.saucer", "coffee"},
    Entry{"cup.and.saucer.fill", "coffee-fill"},
    Entry{"cursorarrow.click", "left_click"},
    Entry{"cursorarrow.rays", "ads_click"},
    Entry{"display", "monitor"},
    Entry{"display.2", "tv_displays"},
    Entry{"doc.fill", "description-fill"},
    Entry{"doc.on.clipboard", "content_paste"},
    Entry{"doc.on.clipboard.fill", "content_paste-fill"},
    Entry{"doc.on.doc.fill", "file_copy-fill"},
    Entry{"dot.radiowaves.left.and.right", "sensors"},
    Entry{"ellipsis.circle.fill", "pending-fill"},
    Entry{"exclamationmark.circle.fill", "error-fill"},
    Entry{"exclamationmark.triangle.fill", "warning-fill"},
    Entry{"forward.end.fill", "skip_next-fill"},
    Entry{"forward.fill", "fast_forward-fill"},
    Entry{"gauge.with.dots.needle.67percent", "speed"},
    Entry{"gauge.with.needle.fill", "speed-fill"},
    Entry{"gearshape.2.fill", "manufacturing-fill"},
    Entry{"gearshape.fill", "settings-fill"},
    Entry{"hammer.fill", "hardware-fill"},
    Entry{"hand.raised.fill", "front_hand-fill"},
    Entry{"hand.thumbsup.fill", "thumb_up-fill"},
    Entry{"hand.wave.fill", "waving_hand-fill"},
    Entry{"headphones", "headphones"},
    Entry{"hifispeaker.fill", "speaker-fill"},
    Entry{"house.fill", "home-fill"},
    Entry{"info.circle", "info"},
    Entry{"info.circle.fill", "info-fill"},
    Entry{"keyboard.fill", "keyboard-fill"},
    Entry{"leaf.fill", "eco-fill"},
    Entry{"link", "link"},
    Entry{"magicmouse.fill", "mouse-fill"},
    Entry{"magnifyingglass", "search"},
    Entry{"mappin.and.ellipse", "pin_drop"},
    Entry{"mic.fill", "mic-fill"},
    Entry{"minus", "remove"},
    Entry{"minus.circle", "do_not_disturb_on"},
    Entry{"music.note", "music_note"},
    Entry{"note.text", "sticky_note_2"},
    Entry{"pause.fill", "pause-fill"},
    Entry{"photo", "image"},
    Entry{"pin.fill", "keep-fill"},
    Entry{"pin.slash.fill", "keep_off-fill"},
    Entry{"play.fill", "play_arrow-fill"},
    Entry{"plus", "add"},
    Entry{"power", "power_settings_new"},
    Entry{"questionmark.folder.fill", "folder_off-fill"},
    Entry{"rectangle.and.hand.point.up.left.fill", "trackpad_input-fill"},
    Entry{"rectangle.topthird.inset.filled", "toolbar"},
    Entry{"sparkle", "asterisk"},
    Entry{"sparkles", "star_shine"},
    Entry{"sparkles.rectangle.stack", "auto_awesome_motion"},
    Entry{"speaker.slash.fill", "volume_off-fill"},
    Entry{"speaker.wave.2.fill", "volume_down-fill"},
    Entry{"speaker.wave.3.fill", "volume_up-fill"},
    Entry{"stop.fill", "stop-fill"},
    Entry{"stopwatch", "timer"},
    Entry{"stopwatch.fill", "timer-fill"},
    Entry{"sun.max.fill", "light_mode-fill"},
    Entry{"sun.min.fill", "brightness_5-fill"},
    Entry{"switch.2", "toggle_on"},
    Entry{"terminal.fill", "terminal-fill"},
    Entry{"text.alignleft", "format_align_left"},
    Entry{"textformat", "text_fields"},
    Entry{"timer", "av_timer"},
    Entry{"tray.and.arrow.down", "move_to_inbox"},
    Entry{"tray.and.arrow.down.fill", "move_to_inbox-fill"},
    Entry{"tray.full", "inbox"},
    Entry{"tray.full.fill", "inbox-fill"},
    Entry{"video.fill", "videocam-fill"},
    Entry{"waveform", "graphic_eq"},
    Entry{"wifi", "wifi"},
    Entry{"xmark", "close"},
    Entry{"xmark.circle.fill", "cancel-fill"},
};

// The entry's index, or kTable.size() when the table does not have the name.
constexpr size_t indexOf(std::string_view name)
{
    size_t lo = 0, hi = kTable.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (kTable[mid].name < name)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < kTable.size() && kTable[lo].name == name ? lo : kTable.size();
}

// Whether the table draws the name; views fall back to another symbol when it does not.
bool knows(QStringView name);

// The resource path of the name's SVG (":/tavik/symbols/<file>.svg"), or nothing.
std::optional<QString> resourcePath(QStringView name);

// The ".fill" variant of a name when the table has it, else the name itself; and back.
QString filledVariant(QStringView name);
QString plainVariant(QStringView name);

// A symbol name written in C++ code: "play.fill"_symbol. The name is checked against the table
// while compiling, so a typo or an unmapped name does not build.
struct Name {
    const char* text;
    operator QString() const { return QString::fromLatin1(text); }
};

consteval Name operator""_symbol(const char* text, size_t size)
{
    if (indexOf(std::string_view(text, size)) == kTable.size())
        throw "unknown symbol name: add it to symbols::kTable and ship its SVG";
    return Name{text};
}

} // namespace symbols

using symbols::operator""_symbol;

} // namespace tavik
