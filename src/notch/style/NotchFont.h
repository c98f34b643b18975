/*
 * Maps a fixed set of text styles to pixel sizes and weights and hands out ready-made fonts for
 * them. face() holds the numbers, font() returns the built font for a token, and the named getters
 * expose those fonts to QML as constant properties. A later change of the application font does
 * not reach fonts already built.
 */
#pragma once

#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavik {

// The eight shared fonts: the desktop's default sans-serif at a fixed pixel size and weight.
// Each is built once, on first use, and shared.
class NotchFont : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QFont display READ display CONSTANT)
    Q_PROPERTY(QFont subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QFont title READ title CONSTANT)
    Q_PROPERTY(QFont headline READ headline CONSTANT)
    Q_PROPERTY(QFont body READ body CONSTANT)
    Q_PROPERTY(QFont bodyEmphasis READ bodyEmphasis CONSTANT)
    Q_PROPERTY(QFont caption READ caption CONSTANT)
    Q_PROPERTY(QFont captionEmphasis READ captionEmphasis CONSTANT)

public:
    // font() casts the indices 0 to 7 to Token and looks fonts up by the same number, so the
    // values must run from 0 without gaps, and a ninth token needs a larger array there.
    enum class Token { Display, Subtitle, Title, Headline, Body, BodyEmphasis, Caption, CaptionEmphasis };
    Q_ENUM(Token)

    struct Face {
        // Pixels, not points, so the size does not follow the screen's dots per inch.
        int pixelSize;
        QFont::Weight weight;
    };
    static constexpr Face face(Token token)
    {
        switch (token) {
        case Token::Display: return {19, QFont::Bold};
        case Token::Subtitle: return {14, QFont::Medium};
        case Token::Title: return {17, QFont::Bold};
        case Token::Headline: return {13, QFont::DemiBold};
        case Token::Body: return {12, QFont::Normal};
        case Token::BodyEmphasis: return {12, QFont::DemiBold};
        case Token::Caption: return {11, QFont::Normal};
        case Token::CaptionEmphasis: return {11, QFont::DemiBold};
        }
        // Reached only by a value outside the enum, which gets the same face as Body.
        return {12, QFont::Normal};
    }
    static const QFont& font(Token token);

    using QObject::QObject;

    // The getters return copies, which are cheap because QFont shares its data until it is
    // modified.
    static QFont display() { return font(Token::Display); }
    static QFont subtitle() { return font(Token::Subtitle); }
    static QFont title() { return font(Token::Title); }
    static QFont headline() { return font(Token::Headline); }
    static QFont body() { return font(Token::Body); }
    static QFont bodyEmphasis() { return font(Token::BodyEmphasis); }
    static QFont caption() { return font(Token::Caption); }
    static QFont captionEmphasis() { return font(Token::CaptionEmphasis); }
};

} // namespace tavik
