#pragma once

#include "app/core/EnumStrings.h"

#include <QObject>
#include <QString>

#include <optional>

namespace tavik {

// Whether the app may read what other apps copied.
enum class ClipboardAccess { allowed, notAsked, asks, denied };

template <> struct EnumStrings<ClipboardAccess> {
    static constexpr std::array table{
        std::pair{ClipboardAccess::allowed, "allowed"},
        std::pair{ClipboardAccess::notAsked, "notAsked"},
        std::pair{ClipboardAccess::asks, "asks"},
        std::pair{ClipboardAccess::denied, "denied"},
    };
};

// What the permission centre uses of the clipboard module: its observed access, one read of
// the pasteboard it watches, the re-read of the access and the opener of its settings page.
class AbstractClipboardAccess : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual ClipboardAccess access() const = 0;
    // The plain text on the watched pasteboard. Where access is still to be asked, the read is
    // what makes the system ask.
    virtual std::optional<QString> pasteboardText() = 0;
    virtual void refreshAccess() = 0;
    // Opens the Paste from Other Apps page of System Settings.
    virtual void openSettings() = 0;

Q_SIGNALS:
    void accessChanged();
};

// What the app wires until clipboard history exists. Linux gates no reading of the clipboard,
// so access is allowed and the read that would ask never happens.
class AbsentClipboardAccess final : public AbstractClipboardAccess {
    Q_OBJECT

public:
    using AbstractClipboardAccess::AbstractClipboardAccess;
    ClipboardAccess access() const override { return ClipboardAccess::allowed; }
    std::optional<QString> pasteboardText() override { return std::nullopt; }
    void refreshAccess() override {}
    void openSettings() override;
};

} // namespace tavik
