#pragma once

#include "AppProcess.h"
#include "TempDir.h"
#include "TestBus.h"

#include <gtest/gtest.h>

namespace tavik::test {

// The real app in private folders on a private session bus.
struct E2E : ::testing::Test {
    TempDir dir;
    TestBus bus{TestBus::Kind::Session, dir.path()};
    AppProcess app{dir.path()};

    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        app.environment().insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    }
    // Starts the app and waits for the end of its start-up.
    void launch()
    {
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(app.waitForLog(QStringLiteral("com.orvatesk.tavik.app info: Launched")));
    }
};

} // namespace tavik::test
