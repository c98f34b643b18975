#include "NotchFont.h"

#include <QGuiApplication>

#include <array>

namespace tavik {

const QFont& NotchFont::font(Token token)
{
    // Built together on first use (a thread-safe static), after the application exists.
    static const std::array<QFont, 8> fonts = [] {
        std::array<QFont, 8> out;
        for (int i = 0; i < int(out.size()); ++i) {
            const Face s = face(Token(i));
            QFont f = QGuiApplication::font();
            f.setPixelSize(s.pixelSize);
            f.setWeight(s.weight);
            out[size_t(i)] = f;
        }
        return out;
    }();
    return fonts[size_t(token)];
}

} // namespace tavik
