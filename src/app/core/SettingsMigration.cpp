/*
 * Brings saved settings up to date by running numbered steps in order, where a step's number is
 * its index in the list. Steps must therefore keep their positions, and new ones go at the end.
 */
#include "SettingsMigration.h"

#include "UserDefaults.h"

#include <algorithm>

namespace tavik {

void runSettingsMigration(UserDefaults& defaults, const std::vector<SettingsMigrationStep>& steps)
{
    const QString versionKey = QStringLiteral("SettingsVersion");
    // A missing version reads as 0. With a stored 1 and two steps, only index 1 runs and 2 is
    // written.
    const qint64 version = std::max<qint64>(0, defaults.integerForKey(versionKey));
    for (qint64 i = version; i < qint64(steps.size()); ++i) {
        steps[size_t(i)](defaults);
        defaults.setInteger(versionKey, i + 1);
    }
}

const std::vector<SettingsMigrationStep>& settingsMigrationSteps()
{
    static const std::vector<SettingsMigrationStep> steps{
        // Holds its place in the numbering.
        [](UserDefaults&) {},
        // Users who had turned every other indicator off did not expect transfers to appear.
        [](UserDefaults& defaults) {
            for (const char* key : {"showVolumeHUD", "showCapsLock", "showBattery", "showConnectedDevices", "showPrivacyIndicators"}) {
                const QVariant v = defaults.object(QString::fromLatin1(key));
                // A key that is unset, without a default, or given as command-line text is not a
                // Bool and ends the step.
                if (v.typeId() != QMetaType::Bool || v.toBool())
                    return;
            }
            defaults.setBool(QStringLiteral("showTransfers"), false);
        },
    };
    return steps;
}

} // namespace tavik
