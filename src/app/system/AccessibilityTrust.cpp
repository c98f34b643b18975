/*
 * Tests an X11 connection for the two facilities the app needs, XTEST first and then XInput 2.2,
 * and returns the first failure as the reason. currentInputAccess runs the test on Qt's own
 * connection, and the function from systemAccessibilityTrust repeats it on each call, comparing
 * with the last answer.
 */
#include "AccessibilityTrust.h"

#include "app/core/Log.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace tavik {

InputAccess inputAccess(xcb_connection_t* c)
{
    if (!c || xcb_connection_has_error(c))
        return {false, QStringLiteral("there is no X11 connection")};

    static constexpr char xtest[] = "XTEST";
    std::unique_ptr<xcb_query_extension_reply_t, decltype(&free)> ext(
        xcb_query_extension_reply(c, xcb_query_extension(c, strlen(xtest), xtest), nullptr), &free);
    if (!ext || !ext->present)
        return {false, QStringLiteral("the X server has no XTEST extension for synthetic key presses")};

    // The pointer belongs to xcb's per-connection cache, so unlike the replies it must not be
    // freed.
    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c, &xcb_input_id);
    bool xi22 = false;
    if (xi && xi->present) {
        std::unique_ptr<xcb_input_xi_query_version_reply_t, decltype(&free)> version(
            xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr), &free);
        // 2.1 fails; 2.2 and 3.0 pass.
        xi22 = version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 2));
    }
    if (!xi22)
        return {false, QStringLiteral("the X server has no XInput 2.2 for global input events")};
    return {true, {}};
}

InputAccess currentInputAccess()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return {false, QStringLiteral("the app is not running on X11")};
    return inputAccess(x11->connection());
}

std::function<bool()> systemAccessibilityTrust()
{
    // Shared by copies of the returned function. It starts empty, which differs from an answer, so
    // a first unusable one is logged too.
    auto last = std::make_shared<std::optional<InputAccess>>();
    return [last] {
        const InputAccess access = currentInputAccess();
        if (*last != access && !access.usable)
            makeLogger("permissions").info("Accessibility is off: %{public}s", access.reason);
        *last = access;
        return access.usable;
    };
}

} // namespace tavik
