/*
 * Checks that the symbol table, the SVG files in the source tree, the symbol names written in the
 * sources and the image provider agree with one another. Table entries and files are matched in
 * both directions, then a scan of src by regular expressions collects the names in use and looks
 * each one up. The scan has a test of its own, because patterns that match nothing would let the
 * sweep over src pass. The last tests draw symbols through the provider and check pixels, sizes
 * and logging. The source directory is a path fixed at compile time, so the tree must be there
 * when the tests run.
 */
#include "app/core/Log.h"
#include "notch/style/SymbolImageProvider.h"
#include "notch/style/SymbolTable.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>

#include <gtest/gtest.h>

using namespace tavik;

// For failure messages.
static std::ostream& operator<<(std::ostream& os, const QString& s)
{
    // Defined in the global namespace, where QString lives, so that gtest's templates find it by
    // argument-dependent lookup. Inside the unnamed namespace below it would not be found that
    // way.
    return os << s.toStdString();
}

namespace {

const QString kSourceDir = QStringLiteral(TAVIK_SOURCE_DIR);

// Copies by pointer and length, so it does not rely on the table's text ending in a null.
QString fileOf(const symbols::Entry& e)
{
    return QString::fromLatin1(e.file.data(), qsizetype(e.file.size()));
}

QString nameOf(const symbols::Entry& e)
{
    return QString::fromLatin1(e.name.data(), qsizetype(e.name.size()));
}

// Symbol names that a source text uses: in QML, the literals given to a property whose name
// holds "symbol" or is "systemImage", and "image://symbol/<name>" sources; in C++, literals
// with the _symbol suffix and literals handed to something named like a symbol
// (tab.symbol = "…", setSymbol(u"…"_s), .symbol = "…").
QStringList symbolNamesIn(const QString& text, bool qml)
{
    // Double-quoted text lands in the first group and single-quoted text in the second; an escaped
    // quote does not end the literal.
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)')re"));
    // The captured value ends at a semicolon, a closing brace or the end of the line, so literals
    // of the next property on the same line are not taken for symbols.
    static const QRegularExpression qmlProperty(
        QStringLiteral(R"re((?:^|[{;])\s*(?:readonly\s+)?(?:property\s+\w+\s+)?(\w*[sS]ymbol\w*|systemImage)\s*:([^;}\n]*))re"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression url(QStringLiteral(R"re(image://symbol/([A-Za-z0-9._-]+))re"));
    static const QRegularExpression suffixed(QStringLiteral(R"re("([^"\\]+)"_symbol)re"));
    // Only spaces, one of = ( { : and an optional string wrapper may stand between the identifier
    // and the literal. The word "symbol" inside a log message is therefore not enough to match.
    static const QRegularExpression handed(QStringLiteral(
        R"re(\b\w*(?:[sS]ymbol|systemImage)\w*\s*(?:=|\(|\{|:)\s*(?:QStringLiteral\(\s*|QLatin1String\(\s*|u8?)?"([^"\\]*)")re"));
    static const QRegularExpression nameLike(QStringLiteral(R"re(^[a-z0-9]+(\.[a-z0-9]+)*$)re"));

    QStringList out;
    // Results are grouped by pattern and not by position in the text: image URLs come first, in
    // QML and C++ alike. Repeated names are kept.
    for (auto m = url.globalMatch(text); m.hasNext();)
        out << m.next().captured(1);
    if (qml) {
        for (auto p = qmlProperty.globalMatch(text); p.hasNext();) {
            const QString rhs = p.next().captured(2);
            // A conditional expression can hold several literals, and each is collected, so both
            // branches of a choice between two symbols are checked.
            for (auto l = literal.globalMatch(rhs); l.hasNext();) {
                const auto lm = l.next();
                const QString s = lm.captured(1).isNull() ? lm.captured(2) : lm.captured(1);
                // URLs were already handled by the pattern above; taking them here too would add
                // the whole address as a name.
                if (!s.isEmpty() && !s.startsWith(QStringLiteral("image:")))
                    out << s;
            }
        }
    } else {
        for (auto m = suffixed.globalMatch(text); m.hasNext();)
            out << m.next().captured(1);
        for (auto m = handed.globalMatch(text); m.hasNext();) {
            const QString s = m.next().captured(1);
            // Keeps only lower-case words and digits joined by dots, so other text handed to a
            // symbol-like identifier is dropped.
            if (nameLike.match(s).hasMatch())
                out << s;
        }
    }
    return out;
}

QString readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty text, which makes the licence check below fail.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(SymbolTable, IsSortedAndEveryEntryDrawsAShippedSvg)
{
    for (size_t i = 1; i < symbols::kTable.size(); ++i)
        EXPECT_LT(symbols::kTable[i - 1].name, symbols::kTable[i].name) << "sorted, without repeats, at " << i;
    for (const auto& e : symbols::kTable) {
        const QString name = nameOf(e);
        const auto path = symbols::resourcePath(name);
        // Stops the test here, since the path is dereferenced below.
        ASSERT_TRUE(path) << name;
        EXPECT_TRUE(QFile::exists(kSourceDir + QStringLiteral("/resources/symbols/") + fileOf(e) + QStringLiteral(".svg")))
            << name;
        QSvgRenderer svg(*path);
        EXPECT_TRUE(svg.isValid()) << name << " -> " << *path;
    }
}

TEST(SymbolTable, ShipsOnlyTheUsedSvgsWithTheirLicence)
{
    // A set, because several symbol names may share one file and the count at the end must be of
    // distinct files.
    QSet<QString> used;
    for (const auto& e : symbols::kTable)
        used.insert(fileOf(e) + QStringLiteral(".svg"));
    QDirIterator it(kSourceDir + QStringLiteral("/resources/symbols"), {QStringLiteral("*.svg")}, QDir::Files);
    int shipped = 0;
    while (it.hasNext()) {
        const QString file = QFileInfo(it.next()).fileName();
        ++shipped;
        EXPECT_TRUE(used.contains(file)) << file << " is in no table entry";
    }
    // Every file found is known to be in the set, so equal counts mean that none is missing
    // either.
    EXPECT_EQ(shipped, used.size());
    EXPECT_TRUE(readAll(kSourceDir + QStringLiteral("/resources/symbols/LICENSE")).contains(QStringLiteral("Apache License")));
}

TEST(SymbolTable, KnowsNamesAndTheirVariants)
{
    EXPECT_TRUE(symbols::knows(u"play.fill"));
    // The lookup is exact: a missing suffix, a trailing space, a capital or an accented letter
    // each make the name unknown.
    for (QStringView unknown : {u"", u"play", u"play.fill ", u"Play.fill", u"pläy.fill", u"no.such.symbol"})
        EXPECT_FALSE(symbols::knows(unknown)) << unknown.toString();
    EXPECT_FALSE(symbols::resourcePath(u"no.such.symbol"));

    EXPECT_EQ(symbols::filledVariant(u"cup.and.saucer"), QStringLiteral("cup.and.saucer.fill"));
    EXPECT_EQ(symbols::filledVariant(u"cup.and.saucer.fill"), QStringLiteral("cup.and.saucer.fill"));
    EXPECT_EQ(symbols::filledVariant(u"wifi"), QStringLiteral("wifi")) << "no filled variant: the name itself";
    EXPECT_EQ(symbols::plainVariant(u"capslock.fill"), QStringLiteral("capslock"));
    EXPECT_EQ(symbols::plainVariant(u"bell.fill"), QStringLiteral("bell.fill")) << "no plain variant: the name itself";

    const QString fromCode = "stopwatch.fill"_symbol;
    EXPECT_EQ(fromCode, QStringLiteral("stopwatch.fill"));
}

TEST(SymbolTable, SourceScanFindsSymbolNames)
{
    const QString qml = QStringLiteral(R"(
        NotchSymbol { symbol: "xmark" }
        NotchTextButton { systemImage: playing ? "pause.fill" : 'play.fill'; title: "Play" }
        Image { source: "image://symbol/wifi?color=ffffffff" }
        Text { text: "not.a.symbol" }
        property string leadingSymbol: "bolt.fill"
    )");
    // "wifi" leads although it comes third in the text, because URLs are collected first. "Play"
    // and "not.a.symbol" are absent, as they belong to title and text.
    EXPECT_EQ(symbolNamesIn(qml, true),
              (QStringList{"wifi", "xmark", "pause.fill", "play.fill", "bolt.fill"}));

    const QString cpp = QStringLiteral(R"(
        tab.symbol = QStringLiteral("tray.full");
        button.setSymbol(u"timer"_s);
        const QString n = "bell.fill"_symbol;
        NotchTab{.id = "home", .symbol = "house.fill"};
        log.error("No image for the symbol %{public}s", name);
        const char* id = "timer.countdown";
    )");
    // The suffixed literal comes first for the same reason. "home" and "timer.countdown" look like
    // symbol names but are given to id, so they are skipped.
    EXPECT_EQ(symbolNamesIn(cpp, false), (QStringList{"bell.fill", "tray.full", "timer", "house.fill"}));
}

TEST(SymbolTable, EverySymbolNameInTheSourcesMaps)
{
    QDirIterator it(kSourceDir + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml")},
                    QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        for (const QString& name : symbolNamesIn(readAll(path), path.endsWith(QStringLiteral(".qml"))))
            EXPECT_TRUE(symbols::knows(name)) << path << " uses the symbol " << name << ", which the table does not know";
    }
    // Guards against a wrong source path, where the loop would run zero times and check nothing.
    EXPECT_GT(files, 0);
}

TEST(SymbolImageProvider, DrawsTheSymbolInItsColourAtTheAskedSize)
{
    SymbolImageProvider provider;
    QSize size;
    const QImage image = provider.requestImage(QStringLiteral("play.fill?color=ffff0000"), &size, QSize(32, 32));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(size, QSize(32, 32));
    int covered = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Fully clear pixels carry no colour worth checking. Partly covered edge pixels do
            // count, and must be the same pure red at a lower alpha.
            if (c.alpha() == 0)
                continue;
            ++covered;
            EXPECT_EQ(c.red(), 255);
            EXPECT_EQ(c.green(), 0);
            EXPECT_EQ(c.blue(), 0);
        }
    EXPECT_GT(covered, 32 * 32 / 8) << "the glyph covers a good part of its square";
    EXPECT_EQ(image.pixelColor(16, 16).alpha(), 255) << "the play triangle fills the middle";

    // With no colour in the id and no requested size, the provider falls back to white and 24 by
    // 24. The centre pixel is where the two strokes of the cross meet.
    const QImage white = provider.requestImage(QStringLiteral("xmark"), &size, QSize());
    EXPECT_EQ(white.size(), QSize(24, 24));
    EXPECT_EQ(white.pixelColor(12, 12), QColor(Qt::white));
}

TEST(SymbolImageProvider, UnknownNameGivesNoImageAndOneLogLine)
{
    // Created before the lookups so that it sees whatever they log.
    LogCapture log;
    SymbolImageProvider provider;
    QSize size(-1, -1);
    EXPECT_TRUE(provider.requestImage(QStringLiteral("no.such.symbol"), &size, QSize(16, 16)).isNull());
    EXPECT_TRUE(provider.requestImage(QStringLiteral("no.such.symbol?color=ffffffff"), &size, QSize(32, 32)).isNull());
    // The third lookup goes through a separate object with no link to the provider, yet the three
    // together must log one line. The differing colour and size of the requests must not count as
    // new names either.
    NotchSymbols symbols;
    EXPECT_EQ(symbols.source(QStringLiteral("no.such.symbol"), Qt::white), QString());
    EXPECT_EQ(log.count(QStringLiteral("No image for the symbol no.such.symbol"), QStringLiteral("notch")), 1);
    EXPECT_EQ(log.messages().size(), 1);

    // The colour is written with alpha first: 0.6 * 255 = 153, which is 99 in hexadecimal,
    // followed by ffffff for white.
    EXPECT_EQ(symbols.source(QStringLiteral("xmark"), QColor::fromRgbF(1, 1, 1, 0.6f)),
              QStringLiteral("image://symbol/xmark?color=99ffffff"));
    EXPECT_TRUE(symbols.knows(QStringLiteral("xmark")));
}
