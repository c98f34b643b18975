#pragma once

#include <functional>
#include <vector>

namespace tavik {

class UserDefaults;

using SettingsMigrationStep = std::function<void(UserDefaults&)>;

// Runs the steps not yet applied, as counted under "SettingsVersion", writing the count after
// each step.
void runSettingsMigration(UserDefaults& defaults, const std::vector<SettingsMigrationStep>& steps);

// The app's steps, in order.
const std::vector<SettingsMigrationStep>& settingsMigrationSteps();

} // namespace tavik
