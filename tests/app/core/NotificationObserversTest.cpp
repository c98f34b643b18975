/*
 * Exercises a set of observers that are registered one by one and dropped together with
 * removeAll(), and the notification center beneath it. Handlers count their runs or keep what they
 * were given. Posting runs them before it returns, so results are checked right after it without
 * an event loop.
 */
#include "app/core/NotificationObservers.h"

#include <gtest/gtest.h>

using namespace tavik;

TEST(NotificationObservers, RemoveAllStopsEveryHandler)
{
    NotificationCenter a;
    NotificationCenter b;
    NotificationObservers observers;
    observers.removeAll();
    int runs = 0;
    observers.observe(QStringLiteral("n"), a, [&] { ++runs; });
    observers.observe(QStringLiteral("n"), a, [&] { ++runs; });
    observers.observe(QStringLiteral("m"), b, [&] { runs += 10; });
    a.post(QStringLiteral("n"));
    b.post(QStringLiteral("m"));
    b.post(QStringLiteral("n"));
    // The two handlers of "n" add 1 each and that of "m" adds 10. Posting "n" to b adds nothing,
    // because a registration holds for one center as well as one name.
    EXPECT_EQ(runs, 12);
    observers.removeAll();
    observers.removeAll();
    a.post(QStringLiteral("n"));
    b.post(QStringLiteral("m"));
    EXPECT_EQ(runs, 12);
    EXPECT_EQ(a.observerCount(), 0u);
    // The set can be filled again after removeAll(), and only the new handler runs: 12 becomes
    // 112.
    observers.observe(QStringLiteral("n"), a, [&] { runs += 100; });
    a.post(QStringLiteral("n"));
    EXPECT_EQ(runs, 112);
}

TEST(NotificationObservers, HoldsQtSignalsToo)
{
    NotificationCenter center;
    NotificationObservers observers;
    int runs = 0;
    observers.observe(&center, &QObject::objectNameChanged, [&] { ++runs; });
    center.setObjectName(QStringLiteral("x"));
    observers.removeAll();
    center.setObjectName(QStringLiteral("y"));
    EXPECT_EQ(runs, 1);
}

TEST(NotificationObservers, ApplicationNotices)
{
    NotificationCenter workspace;
    NotificationObservers observers;
    std::vector<std::optional<QString>> seen;
    observers.observeApplications(kWorkspaceDidActivateApplicationNotification, [&](std::optional<QString> id) { seen.push_back(id); }, workspace);
    workspace.post(kWorkspaceDidActivateApplicationNotification, nullptr,
        {{kWorkspaceApplicationKey, QVariant::fromValue(RunningApplication{QStringLiteral("org.gnome.Terminal"), 42})}});
    workspace.post(kWorkspaceDidActivateApplicationNotification, nullptr,
        {{kWorkspaceApplicationKey, QVariant::fromValue(RunningApplication{std::nullopt, 43})}});
    workspace.post(kWorkspaceDidActivateApplicationNotification, nullptr, {{kWorkspaceApplicationKey, QStringLiteral("not an app")}});
    workspace.post(kWorkspaceDidActivateApplicationNotification);
    // Each post reaches the handler. A missing id, a value of another type and absent user info
    // all arrive as nullopt.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], QStringLiteral("org.gnome.Terminal"));
    EXPECT_EQ(seen[1], std::nullopt);
    EXPECT_EQ(seen[2], std::nullopt);
    EXPECT_EQ(seen[3], std::nullopt);
}

TEST(NotificationCenter, ObserversMayRemoveThemselvesWhileANoticeIsDelivered)
{
    NotificationCenter center;
    std::vector<int> ran;
    // Declared ahead of the first handler, which captures it by reference, because the token is
    // assigned only when the second observer is added.
    NotificationCenter::Token second = 0;
    const auto first = center.addObserver(QStringLiteral("n"), [&](const Notification&) {
        ran.push_back(1);
        center.removeObserver(second);
    });
    second = center.addObserver(QStringLiteral("n"), [&](const Notification&) { ran.push_back(2); });
    center.post(QStringLiteral("n"));
    // The second observer was registered when the post began, but it was removed before its turn
    // and must be skipped.
    EXPECT_EQ(ran, std::vector<int>{1});
    center.removeObserver(first);
    center.post(QStringLiteral("n"));
    EXPECT_EQ(ran, std::vector<int>{1});
}
