/*
 * Checks the settings store: where a value is looked up, how it is kept in a JSON file and how it
 * is converted when read. Lookup goes from command-line arguments to stored values to registered
 * defaults, and only the stored ones reach the file. Changes are written later, on a turn of the
 * event loop, by synchronize() or when the store is destroyed. The remaining tests cover damaged
 * files, failed writes and the typed readers.
 */
#include "app/core/Log.h"
#include "app/core/UserDefaults.h"

#include "TempDir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavik;

namespace {
// Puts a program name in front, as in a real argument list.
QStringList args(std::initializer_list<const char*> list)
{
    QStringList out{QStringLiteral("tavik")};
    for (const char* a : list)
        out << QString::fromUtf8(a);
    return out;
}
} // namespace

TEST(UserDefaults, ArgumentsPairStrictly)
{
    // A key takes the next argument as its value even if that starts with a dash, so "-1" belongs
    // to hoverDelay and doesn't become a key named 1. "stray" has no dash and is skipped; "-last"
    // has no value after it and is dropped.
    const QVariantMap d = UserDefaults::argumentDomain(args({"-hoverDelay", "-1", "-OpenOnLaunch", "YES", "stray", "-last"}));
    EXPECT_EQ(d.value(QStringLiteral("hoverDelay")), QVariant(QStringLiteral("-1")));
    EXPECT_EQ(d.value(QStringLiteral("OpenOnLaunch")), QVariant(QStringLiteral("YES")));
    EXPECT_FALSE(d.contains(QStringLiteral("last")));
    EXPECT_FALSE(d.contains(QStringLiteral("1")));
    EXPECT_EQ(d.size(), 2);
}

TEST(UserDefaults, ArgumentsOverStoredOverRegistered)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("d.json"));
    {
        UserDefaults d(path, args({"-a", "from-argument"}));
        d.registerDefaults({{QStringLiteral("a"), QStringLiteral("registered")}, {QStringLiteral("b"), QStringLiteral("registered")},
            {QStringLiteral("c"), QStringLiteral("registered")}});
        // Storing a value succeeds even while an argument hides it: this run keeps reading
        // "from-argument", and the stored text shows once the file is opened without arguments.
        d.setString(QStringLiteral("a"), QStringLiteral("stored"));
        d.setString(QStringLiteral("b"), QStringLiteral("stored"));
        EXPECT_EQ(d.stringForKey(QStringLiteral("a")), QStringLiteral("from-argument"));
        EXPECT_EQ(d.stringForKey(QStringLiteral("b")), QStringLiteral("stored"));
        EXPECT_EQ(d.stringForKey(QStringLiteral("c")), QStringLiteral("registered"));
        EXPECT_FALSE(d.object(QStringLiteral("none")).isValid());
    }
    // Neither arguments nor registered defaults are ever stored.
    UserDefaults again(path);
    // Nothing above calls synchronize() or turns the event loop, so these values got to the file
    // when the first store was destroyed.
    EXPECT_EQ(again.stringForKey(QStringLiteral("a")), QStringLiteral("stored"));
    EXPECT_EQ(again.persistentDomain().keys(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(UserDefaults, KindsSurviveTheFile)
{
    test::TempDir dir;
    // The folder "sub" doesn't exist yet; the store has to create it.
    const QString path = dir.file(QStringLiteral("sub/d.json"));
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    // Values that plain JSON would lose or blur: false beside an integer 0, the largest 64-bit
    // integer, which a double can't hold exactly, an infinity, bytes that include a zero, and a
    // date with 123 ms. The list and the dictionary show that the kinds also survive nesting.
    const QVariantMap values{
        {QStringLiteral("false"), false},
        {QStringLiteral("zero"), qint64(0)},
        {QStringLiteral("big"), std::numeric_limits<qint64>::max()},
        {QStringLiteral("double"), 0.25},
        {QStringLiteral("inf"), -std::numeric_limits<double>::infinity()},
        {QStringLiteral("text"), QStringLiteral("“quoted” / ünïcode")},
        {QStringLiteral("data"), QByteArray("\0\1\2", 3)},
        {QStringLiteral("date"), date},
        {QStringLiteral("list"), QVariantList{QStringLiteral("a"), qint64(1), true}},
        {QStringLiteral("dict"), QVariantMap{{QStringLiteral("k"), QVariantList{0.5}}}},
    };
    {
        UserDefaults d(path);
        for (auto it = values.begin(); it != values.end(); ++it)
            d.setObject(it.key(), it.value());
        // Kept out of the table because NaN is unequal to itself, so the comparison in the loop
        // below could never succeed.
        d.setDouble(QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN());
        d.setObject(QStringLiteral("gone"), true);
        d.removeObject(QStringLiteral("gone"));
        EXPECT_TRUE(d.synchronize());
    }
    // Only the settings file may remain in the folder, with no temporary file from the write
    // beside it.
    EXPECT_EQ(QDir(dir.file(QStringLiteral("sub"))).entryList(QDir::Files), QStringList{QStringLiteral("d.json")});
    UserDefaults d(path);
    for (auto it = values.begin(); it != values.end(); ++it) {
        EXPECT_EQ(d.persistentObject(it.key()), it.value()) << it.key().toStdString();
        // QVariant compares numbers across types, so an integer 0 that came back as a double would
        // pass the check above. The type id catches that.
        EXPECT_EQ(d.persistentObject(it.key()).typeId(), it.value().typeId()) << it.key().toStdString();
    }
    EXPECT_TRUE(std::isnan(d.doubleForKey(QStringLiteral("nan"))));
    EXPECT_FALSE(d.object(QStringLiteral("gone")).isValid());
}

TEST(UserDefaults, WritesOnTheNextTurnOfTheLoop)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("d.json"));
    UserDefaults d(path);
    d.setBool(QStringLiteral("x"), true);
    // Setting a value only schedules the write, so no file exists until the event loop turns.
    EXPECT_FALSE(QFile::exists(path));
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFile::exists(path));
}

TEST(UserDefaults, DamagedFileIsKeptAside)
{
    test::TempDir dir;
    const QString path = dir.file(QStringLiteral("d.json"));
    {
        // The inner scope closes the file, which flushes the broken text to disk before the store
        // opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{not json");
    }
    LogCapture capture;
    UserDefaults d(path);
    d.setBool(QStringLiteral("x"), true);
    EXPECT_TRUE(d.synchronize());
    // The unreadable file must be renamed, not overwritten: its bytes stay under the "damaged"
    // name while the new settings take the usual path.
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("d.json.damaged-*")});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir.file(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{not json"));
    EXPECT_EQ(capture.messages(QStringLiteral("app")).size(), 1);
}

TEST(UserDefaults, FailedWriteIsLogged)
{
    test::TempDir dir;
    // A plain file stands where the path below needs a folder, so the write fails whatever the
    // user's rights are.
    QFile blocker(dir.file(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LogCapture capture;
    UserDefaults d(dir.file(QStringLiteral("file/d.json")));
    d.setBool(QStringLiteral("x"), true);
    EXPECT_FALSE(d.synchronize());
    EXPECT_TRUE(capture.messages(QStringLiteral("app")).join(u'\n').contains(u"Couldn't write the settings to"));
    // The value is still there for this run.
    EXPECT_TRUE(d.boolForKey(QStringLiteral("x")));
}

TEST(UserDefaults, TypedReadersConvertAsThePlatform)
{
    struct Case {
        QVariant value;
        bool asBool;
        qint64 asInteger;
        double asDouble;
        // No value means that the kind has no text form, as for a list or an absent key; an empty
        // text would be something else.
        std::optional<QString> asText;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Integers drop the fraction (2.75 gives 2), NaN gives 0 and 1e300 stops at the largest
    // qint64. As a boolean NaN counts as true. Text is parsed separately by each reader: "YES" is
    // true but 0 as a number, "-1" is true and -1, "0.25" is true, 0 as an integer and 0.25 as a
    // double, and "abc" is false and 0.
    const std::vector<Case> cases{
        {true, true, 1, 1, QStringLiteral("1")},
        {false, false, 0, 0, QStringLiteral("0")},
        {qint64(7), true, 7, 7, QStringLiteral("7")},
        {2.75, true, 2, 2.75, QStringLiteral("2.75")},
        {nan, true, 0, nan, QStringLiteral("nan")},
        {1e300, true, std::numeric_limits<qint64>::max(), 1e300, QStringLiteral("1e+300")},
        {QStringLiteral("YES"), true, 0, 0, QStringLiteral("YES")},
        {QStringLiteral("NO"), false, 0, 0, QStringLiteral("NO")},
        {QStringLiteral("true"), true, 0, 0, QStringLiteral("true")},
        {QStringLiteral("false"), false, 0, 0, QStringLiteral("false")},
        {QStringLiteral("-1"), true, -1, -1, QStringLiteral("-1")},
        {QStringLiteral("0.25"), true, 0, 0.25, QStringLiteral("0.25")},
        {QStringLiteral("abc"), false, 0, 0, QStringLiteral("abc")},
        {QVariantList{QStringLiteral("a")}, false, 0, 0, std::nullopt},
        {QVariant(), false, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // typeName() is null for an invalid QVariant, and a std::string must not be built from a
        // null pointer.
        const std::string name = c.value.toString().toStdString() + " (" + (c.value.typeName() ? c.value.typeName() : "none") + ")";
        UserDefaults d(QString{});
        d.setObject(QStringLiteral("k"), c.value);
        EXPECT_EQ(d.boolForKey(QStringLiteral("k")), c.asBool) << name;
        EXPECT_EQ(d.integerForKey(QStringLiteral("k")), c.asInteger) << name;
        // NaN never equals itself, so it needs its own check.
        if (std::isnan(c.asDouble))
            EXPECT_TRUE(std::isnan(d.doubleForKey(QStringLiteral("k")))) << name;
        else
            EXPECT_EQ(d.doubleForKey(QStringLiteral("k")), c.asDouble) << name;
        EXPECT_EQ(d.stringForKey(QStringLiteral("k")), c.asText) << name;
    }
}

TEST(UserDefaults, StringArraysOnlyOfStrings)
{
    UserDefaults d(QString{});
    d.setObject(QStringLiteral("strings"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
    // One element that isn't a string rejects the whole list instead of being converted or left
    // out. An empty list still counts as an array of strings, and a lone string isn't wrapped into
    // one.
    d.setObject(QStringLiteral("mixed"), QVariantList{QStringLiteral("a"), qint64(1)});
    d.setObject(QStringLiteral("empty"), QVariantList{});
    d.setString(QStringLiteral("text"), QStringLiteral("a"));
    EXPECT_EQ(d.stringArrayForKey(QStringLiteral("strings")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(d.stringArrayForKey(QStringLiteral("mixed")), std::nullopt);
    EXPECT_EQ(d.stringArrayForKey(QStringLiteral("empty")), QStringList{});
    EXPECT_EQ(d.stringArrayForKey(QStringLiteral("text")), std::nullopt);
}
