/*
 * Turns a QScreen into a 32-bit id. displayID asks the X server, over Qt's own connection, for the
 * RandR output whose name equals the screen's name. When there is no X connection or no output
 * matches, it hashes the name and serial number instead. A null screen gives no id.
 */
#include "DisplayIdentity.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace tavik {

namespace {

std::optional<quint32> randrOutput(const QString& name)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return std::nullopt;
    const xcb_setup_t* setup = xcb_get_setup(c);
    std::optional<quint32> found;
    // The X screens are walked until one output matches. A root or an output whose reply fails is
    // skipped, so one bad reply does not end the search.
    for (auto it = xcb_setup_roots_iterator(setup); it.rem && !found; xcb_screen_next(&it)) {
        auto* res = xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, it.data->root), nullptr);
        if (!res)
            continue;
        const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(res);
        const int count = xcb_randr_get_screen_resources_current_outputs_length(res);
        for (int i = 0; i < count && !found; ++i) {
            auto* info = xcb_randr_get_output_info_reply(c, xcb_randr_get_output_info(c, outputs[i], res->config_timestamp), nullptr);
            if (!info)
                continue;
            const QString outputName = QString::fromUtf8(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info)),
                xcb_randr_get_output_info_name_length(info));
            if (outputName == name)
                found = outputs[i];
            free(info);
        }
        free(res);
    }
    return found;
}

} // namespace

quint32 displayIDFromName(const QString& name, const QString& serialNumber)
{
    // FNV-1a: the same screen gets the same id on every run.
    quint32 h = 2166136261u;
    // The newline keeps the two parts apart: name "A1" with serial "2" hashes differently from "A"
    // with "12".
    const QByteArray bytes = (name + u'\n' + serialNumber).toUtf8();
    for (char c : bytes) {
        // char may be signed; without the cast a byte above 127 would be sign-extended and flip
        // the upper 24 bits too.
        h ^= quint8(c);
        h *= 16777619u;
    }
    return h;
}

std::optional<quint32> displayID(const QScreen* screen)
{
    if (!screen)
        return std::nullopt;
    if (auto id = randrOutput(screen->name()))
        return id;
    return displayIDFromName(screen->name(), screen->serialNumber());
}

} // namespace tavik
