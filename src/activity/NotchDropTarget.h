#pragma once

#include <QMimeData>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavik {

// What the notch does with a drag that comes near it. At most one exists at a time: the
// activity center's drop target, installed and cleared by the module that accepts drops.
struct NotchDropTarget {
    Q_GADGET

public:
    enum class Interest { None, Maybe, Yes };
    Q_ENUM(Interest)

    // The tab to open while a drag that interests the target is over the notch.
    QString tabID;
    // Given the MIME types of the current drag.
    std::function<Interest(const QStringList& types)> interest;
    // True when an interesting drag enters the notch, false when it leaves or ends.
    std::function<void(bool targeted)> setTargeted;
    // Performs the drop; true when the data was accepted.
    std::function<bool(const QMimeData& data)> perform;

    // The dragged types the notch registers for, in this order, repeats kept: a file URL and a
    // URL (both text/uri-list; the target tells them apart by the URL's scheme), plain text,
    // RTF, HTML, PDF, TIFF, PNG, the direct-save (file promise) type, then every image type Qt
    // can read. Built on first use and kept for the run.
    static const QStringList& acceptedTypes();
};

} // namespace tavik
