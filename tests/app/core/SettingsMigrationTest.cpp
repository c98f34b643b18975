/*
 * Checks the step-by-step upgrade of stored settings. The stored version says how many steps are
 * already done; the runner applies the rest in order and stores the new version after each one.
 * The real step list is run against a table of stored states, then a made-up list shows when the
 * version is written.
 */
#include "app/core/SettingsMigration.h"
#include "app/core/UserDefaults.h"

#include <gtest/gtest.h>

using namespace tavik;

namespace {
// Only when all five are stored as boolean false does the migration store showTransfers as false;
// one absent, true or numeric value is enough to prevent it.
const QStringList kIndicators{QStringLiteral("showVolumeHUD"), QStringLiteral("showCapsLock"), QStringLiteral("showBattery"),
    QStringLiteral("showConnectedDevices"), QStringLiteral("showPrivacyIndicators")};
}

TEST(SettingsMigration, Cases)
{
    struct Case {
        const char* name;
        QVariant version;                 // stored "SettingsVersion", invalid for none
        QVariantMap stored;               // other stored keys
        QVariant expectedTransfers;       // stored showTransfers afterwards, invalid for none
        QVariant expectedVersion;
    };
    QVariantMap allOff;
    for (const QString& k : kIndicators)
        allOff.insert(k, false);
    QVariantMap fourOff = allOff;
    fourOff.remove(QStringLiteral("showBattery"));
    QVariantMap fourOffOneOn = allOff;
    fourOffOneOn.insert(QStringLiteral("showBattery"), true);
    QVariantMap oneIsNumber = allOff;
    oneIsNumber.insert(QStringLiteral("showCapsLock"), qint64(0));

    // The real list has two steps, so a finished run ends at version 2. Version 1 still gets
    // showTransfers written, so that is the work of the second step. Text and negative versions
    // start from 0, while 7 is past the end and stays 7.
    const std::vector<Case> cases{
        {"fresh install", {}, {}, {}, qint64(2)},
        {"all off, no version", {}, allOff, false, qint64(2)},
        {"all off, version 1", qint64(1), allOff, false, qint64(2)},
        {"all off, already migrated", qint64(2), allOff, {}, qint64(2)},
        {"one absent", {}, fourOff, {}, qint64(2)},
        {"one on", {}, fourOffOneOn, {}, qint64(2)},
        {"a stored 0 is not a boolean false", {}, oneIsNumber, {}, qint64(2)},
        {"negative version counts as 0", qint64(-3), allOff, false, qint64(2)},
        {"version beyond the list", qint64(7), allOff, {}, qint64(7)},
        {"unreadable version", QStringLiteral("x"), allOff, false, qint64(2)},
    };
    for (const Case& c : cases) {
        UserDefaults d(QString{});
        if (c.version.isValid())
            d.setObject(QStringLiteral("SettingsVersion"), c.version);
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it)
            d.setObject(it.key(), it.value());
        runSettingsMigration(d, settingsMigrationSteps());
        // Reads only what was stored; an invalid QVariant means that the migration wrote nothing.
        EXPECT_EQ(d.persistentObject(QStringLiteral("showTransfers")), c.expectedTransfers) << c.name;
        EXPECT_EQ(d.persistentObject(QStringLiteral("SettingsVersion")), c.expectedVersion) << c.name;
    }
}

TEST(SettingsMigration, WritesTheVersionAfterEveryStep)
{
    UserDefaults d(QString{});
    std::vector<qint64> seen;
    std::vector<SettingsMigrationStep> steps;
    // Each step records the version it finds. Starting from 1, the first step is skipped, the
    // other two see 1 and 2, and 3 is left at the end.
    for (int i = 0; i < 3; ++i)
        steps.push_back([&seen](UserDefaults& u) { seen.push_back(u.integerForKey(QStringLiteral("SettingsVersion"))); });
    d.setInteger(QStringLiteral("SettingsVersion"), 1);
    runSettingsMigration(d, steps);
    EXPECT_EQ(seen, (std::vector<qint64>{1, 2}));
    EXPECT_EQ(d.integerForKey(QStringLiteral("SettingsVersion")), 3);
}
