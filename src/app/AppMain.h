#pragma once

#include "activity/ActivityModule.h"

#include <functional>
#include <memory>
#include <vector>

namespace tavik {

// Modules run after the app's own; only the end-to-end tests' build of the app has any.
using ExtraModules = std::function<std::vector<std::unique_ptr<ActivityModule>>()>;

// The whole of the app's main(): builds the platform services and the delegate, starts up and
// runs the event loop; returns the exit code.
int runApp(int argc, char* argv[], ExtraModules extraModules = {});

} // namespace tavik
