/*
 * Builds the list of MIME types the notch registers for drags, a fixed head in a set order
 * followed by the image types that Qt's readers report.
 */
#include "NotchDropTarget.h"

#include <QImageReader>

namespace tavik {

const QStringList& NotchDropTarget::acceptedTypes()
{
    // The lambda runs on the first call; later calls return a reference to the same list.
    static const QStringList types = [] {
        QStringList list{
            QStringLiteral("text/uri-list"), // file URL
            QStringLiteral("text/uri-list"), // URL
            QStringLiteral("text/plain"),
            QStringLiteral("text/rtf"),
            QStringLiteral("text/html"),
            QStringLiteral("application/pdf"),
            QStringLiteral("image/tiff"),
            QStringLiteral("image/png"),
            // The X direct-save protocol stands where file promises do.
            QStringLiteral("XdndDirectSave0"),
        };
        // Nothing removes repeats, so image/png appears a second time when Qt lists it.
        for (const QByteArray& type : QImageReader::supportedMimeTypes())
            list << QString::fromLatin1(type);
        return list;
    }();
    return types;
}

} // namespace tavik
