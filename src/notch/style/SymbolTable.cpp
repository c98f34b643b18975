/*
 * Answers name queries against the compile-time table. Lookups go through lookUp, which narrows
 * the UTF-16 name to bytes for indexOf's binary search; the variant functions add or drop the
 * suffix only if the table has the result.
 */
#include "SymbolTable.h"

namespace tavik::symbols {

namespace {

const Entry* lookUp(QStringView name)
{
    // Names are ASCII; anything else cannot be in the table.
    const QByteArray latin = name.toLatin1();
    // toLatin1 substitutes characters it cannot represent, so the bytes count as the name only if
    // they convert back to the same text.
    if (latin.size() != name.size() || QString::fromLatin1(latin) != name)
        return nullptr;
    const size_t i = indexOf(std::string_view(latin.constData(), size_t(latin.size())));
    return i < kTable.size() ? &kTable[i] : nullptr;
}

constexpr QStringView kFill = u".fill";

} // namespace

bool knows(QStringView name)
{
    return lookUp(name) != nullptr;
}

std::optional<QString> resourcePath(QStringView name)
{
    const Entry* e = lookUp(name);
    if (!e)
        return std::nullopt;
    return QStringLiteral(":/tavik/symbols/") + QString::fromLatin1(e->file.data(), qsizetype(e->file.size()))
        + QStringLiteral(".svg");
}

QString filledVariant(QStringView name)
{
    if (name.endsWith(kFill))
        return name.toString();
    QString filled = name.toString();
    filled.append(kFill);
    return knows(filled) ? filled : name.toString();
}

QString plainVariant(QStringView name)
{
    if (!name.endsWith(kFill))
        return name.toString();
    const QStringView plain = name.chopped(kFill.size());
    // info.circle.fill becomes info.circle, but play.fill stays, as the table has no plain play.
    return knows(plain) ? plain.toString() : name.toString();
}

} // namespace tavik::symbols
