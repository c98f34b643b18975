#pragma once

#include "AppDelegate.h"

namespace tavik {

// The whole of the app's main(): builds the platform services and the delegate, starts up and
// runs the event loop; returns the exit code.
int runApp(int argc, char* argv[], ExtraModules extraModules = {});

} // namespace tavik
