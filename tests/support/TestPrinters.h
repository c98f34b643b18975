/*
 * Gives failed assertions Qt values as text; gtest finds these overloads by argument-dependent
 * lookup, so they stay in the global namespace beside Qt's types.
 */
#pragma once

// Readable gtest failure output for Qt values; force-included into every test.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << "QByteArray(\"" << b.toStdString() << "\")"; }
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << "[" << l.join(QStringLiteral(", ")).toStdString() << "]";
}
inline void PrintTo(const QDateTime& d, std::ostream* os) { *os << d.toString(Qt::ISODateWithMs).toStdString(); }
// An invalid variant has a null typeName(), which must not be streamed; it prints as
// "QVariant(invalid, )".
inline void PrintTo(const QVariant& v, std::ostream* os)
{
    *os << "QVariant(" << (v.typeName() ? v.typeName() : "invalid") << ", " << v.toString().toStdString();
    // toString() is empty for a list of two strings, so the elements are added here; a plain
    // QString also converts to a list and would print twice.
    if (v.canConvert<QStringList>() && v.typeId() != QMetaType::QString)
        *os << " [" << v.toStringList().join(QStringLiteral(", ")).toStdString() << "]";
    *os << ")";
}
