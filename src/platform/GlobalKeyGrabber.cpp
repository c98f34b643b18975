/*
 * Holds passive key grabs on the X root window and reports presses by the caller's id. A grab runs
 * from key to keysym to keycodes and modifier bits (resolve), then to one server request per
 * keycode and lock combination (request). Grabs and key events share one connection, events_,
 * whose events arrive in handle. When the keyboard mapping changes, all grabs are released,
 * resolved afresh and requested again. Without a usable X connection the factory returns a grabber
 * that refuses each grab.
 */
#include "GlobalKeyGrabber.h"

#include "X11Keys.h"
#include "XcbSupport.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <cstdlib>

namespace tavik {

namespace {

constexpr quint32 kNumLockSym = 0xff7f;
constexpr quint32 kAltSym = 0xffe9;
constexpr quint32 kSuperSym = 0xffeb;

class XcbKeyGrabber final : public GlobalKeyGrabber {
public:
    XcbKeyGrabber() : events_([this](const xcb_generic_event_t& e) { handle(e); })
    {
        if (events_.isValid())
            readMapping();
    }

    ~XcbKeyGrabber() override
    {
        // The grabs are taken back while events_ still exists; xcb only buffers these requests, so
        // the flush sends them.
        for (auto it = grabs_.cbegin(); it != grabs_.cend(); ++it)
            release(*it);
        if (events_.isValid())
            xcb_flush(events_.get());
    }

    QString unavailableReason() const override
    {
        return events_.isValid() ? QString() : QStringLiteral("no X11 display");
    }

    Result grab(int id, QKeyCombination key) override
    {
        // The id's old grab goes first, so a call that then fails leaves the id with no grab at
        // all.
        ungrab(id);
        if (!events_.isValid())
            return Result::Unavailable;
        Grab g{key, {}, 0};
        if (!resolve(g))
            return Result::UnknownKey;
        // One refused combination fails the whole grab. The others may have succeeded, so they are
        // released again and nothing is stored under the id.
        if (!request(g)) {
            release(g);
            return Result::Taken;
        }
        grabs_.insert(id, g);
        return Result::Grabbed;
    }

    void ungrab(int id) override
    {
        const auto it = grabs_.find(id);
        if (it == grabs_.end())
            return;
        release(*it);
        grabs_.erase(it);
        xcb_flush(events_.get());
    }

private:
    struct Grab {
        QKeyCombination key;
        QList<xcb_keycode_t> codes;
        // Without the Caps Lock and Num Lock bits; request and release add those, and handle
        // strips them before comparing.
        uint16_t mods = 0;
    };

    // Caps Lock and Num Lock are part of the state the server matches, so each grab is made once
    // per combination of the two.
    QList<uint16_t> lockVariants() const
    {
        // With Num Lock on Mod2 (16) and Caps Lock as 2, the variants are 0, 2, 16 and 18.
        const uint16_t lock = XCB_MOD_MASK_LOCK;
        return {0, lock, numLock_, uint16_t(lock | numLock_)};
    }

    // Fills codes and mods from the mapping last read, so it must run again after each
    // readMapping. False when the key has no keysym or no keycode produces it.
    bool resolve(Grab& g) const
    {
        const auto sym = x11::keysymForKey(g.key.key());
        if (!sym)
            return false;
        g.codes = keycodesFor(*sym);
        const Qt::KeyboardModifiers m = g.key.keyboardModifiers();
        g.mods = (m & Qt::ShiftModifier ? XCB_MOD_MASK_SHIFT : 0) | (m & Qt::ControlModifier ? XCB_MOD_MASK_CONTROL : 0)
            | (m & Qt::AltModifier ? alt_ : 0) | (m & Qt::MetaModifier ? super_ : 0);
        return !g.codes.isEmpty();
    }

    // Sends all the checked requests before waiting for the first answer, so the round trips
    // overlap: two keycodes make eight requests. Each cookie is checked even after a failure, so
    // that each error is collected and freed.
    bool request(const Grab& g)
    {
        QList<xcb_void_cookie_t> cookies;
        for (xcb_keycode_t code : g.codes)
            for (uint16_t lock : lockVariants())
                cookies << xcb_grab_key_checked(events_.get(), 1, events_.root(), uint16_t(g.mods | lock), code,
                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        bool ok = true;
        for (const xcb_void_cookie_t& c : cookies) {
            if (xcb_generic_error_t* e = xcb_request_check(events_.get(), c)) {
                ok = false;
                free(e);
            }
        }
        return ok;
    }

    // Builds the same masks as request from the current numLock_, so it has to run before
    // readMapping changes that value. The caller flushes.
    void release(const Grab& g)
    {
        for (xcb_keycode_t code : g.codes)
            for (uint16_t lock : lockVariants())
                xcb_ungrab_key(events_.get(), code, events_.root(), uint16_t(g.mods | lock));
    }

    // Several keycodes can carry the same keysym, and each of them gets grabbed. A keycode with
    // the keysym on both levels is listed once.
    QList<xcb_keycode_t> keycodesFor(quint32 sym) const
    {
        QList<xcb_keycode_t> out;
        for (auto it = symbols_.cbegin(); it != symbols_.cend(); ++it)
            if (it.value() == sym && !out.contains(it.key()))
                out << it.key();
        return out;
    }

    // The first two levels of each keycode's first group, and the modifier bits of Num Lock,
    // Alt and Super.
    void readMapping()
    {
        xcb_connection_t* c = events_.get();
        const xcb_setup_t* setup = xcb_get_setup(c);
        symbols_.clear();
        // Both ends are included: keycodes 8 to 255 make 248.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        if (auto* r = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr)) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(r);
            const int per = r->keysyms_per_keycode;
            // The reply is a flat table with a row of per keysyms for each keycode. With per = 4,
            // level 1 of the third keycode is at 2 * 4 + 1 = 9. A zero entry means no symbol and
            // is left out.
            for (int i = 0; i < count; ++i)
                for (int level = 0; level < std::min(per, 2); ++level)
                    if (const xcb_keysym_t s = syms[i * per + level])
                        symbols_.insert(xcb_keycode_t(setup->min_keycode + i), s);
            free(r);
        }
        // The usual places, kept when the server's modifier mapping cannot be read or does not
        // list the key.
        numLock_ = XCB_MOD_MASK_2;
        alt_ = XCB_MOD_MASK_1;
        super_ = XCB_MOD_MASK_4;
        if (auto* r = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr)) {
            const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(r);
            const int per = r->keycodes_per_modifier;
            // The mapping has eight rows of per keycodes, in the order Shift, Lock, Control, Mod1
            // to Mod5, so the row number is also the bit number: a key found in row 4 gives 1 << 4
            // = 16, which is Mod2. Zero entries are padding. It needs symbols_ filled, since
            // keycodesFor looks there.
            auto maskOf = [&](quint32 sym, uint16_t fallback) {
                const QList<xcb_keycode_t> wanted = keycodesFor(sym);
                for (int mod = 3; mod < 8; ++mod) // Mod1 ... Mod5
                    for (int j = 0; j < per; ++j)
                        if (codes[mod * per + j] && wanted.contains(codes[mod * per + j]))
                            return uint16_t(1 << mod);
                return fallback;
            };
            numLock_ = maskOf(kNumLockSym, numLock_);
            alt_ = maskOf(kAltSym, alt_);
            super_ = maskOf(kSuperSym, super_);
            free(r);
        }
    }

    // The order matters: release needs the old keycodes and lock bits, while resolve needs the new
    // mapping. A grab whose key has vanished stays in grabs_ and is tried again at the next
    // mapping change.
    void regrabAll()
    {
        for (auto it = grabs_.begin(); it != grabs_.end(); ++it)
            release(*it);
        readMapping();
        for (auto it = grabs_.begin(); it != grabs_.end(); ++it)
            if (resolve(*it))
                request(*it);
        xcb_flush(events_.get());
    }

    void handle(const xcb_generic_event_t& e)
    {
        // The top bit only marks events sent by another client, so it is masked off before the
        // type is compared.
        switch (e.response_type & ~0x80) {
        case XCB_KEY_PRESS: {
            const auto& k = reinterpret_cast<const xcb_key_press_event_t&>(e);
            // Auto-repeat sends a release and a press with the same time.
            const bool repeat = lastRelease_.value(k.detail) == k.time;
            if (repeat)
                return;
            // Leaves only the modifiers that resolve can set. Control with Caps Lock, Num Lock on
            // Mod2 and the first mouse button held is 0x116; without the lock bits it is 0x104,
            // and & 0xff drops the button, leaving 0x04.
            const uint16_t state = k.state & ~uint16_t(XCB_MOD_MASK_LOCK | numLock_) & 0xff;
            for (auto it = grabs_.cbegin(); it != grabs_.cend(); ++it)
                if (it->mods == state && it->codes.contains(k.detail)) {
                    Q_EMIT pressed(it.key(), k.time);
                    return;
                }
            break;
        }
        case XCB_KEY_RELEASE: {
            const auto& k = reinterpret_cast<const xcb_key_release_event_t&>(e);
            lastRelease_.insert(k.detail, k.time);
            break;
        }
        case XCB_MAPPING_NOTIFY: {
            const auto& m = reinterpret_cast<const xcb_mapping_notify_event_t&>(e);
            // A changed pointer button mapping moves no keys, so the grabs can stay.
            if (m.request != XCB_MAPPING_POINTER)
                regrabAll();
            break;
        }
        default:
            break;
        }
    }

    x11::EventConnection events_;
    QMultiHash<xcb_keycode_t, xcb_keysym_t> symbols_;
    QHash<int, Grab> grabs_;
    // The server time of the last release of each keycode, compared with the next press to spot
    // auto-repeat.
    QHash<xcb_keycode_t, xcb_timestamp_t> lastRelease_;
    uint16_t numLock_ = XCB_MOD_MASK_2;
    uint16_t alt_ = XCB_MOD_MASK_1;
    uint16_t super_ = XCB_MOD_MASK_4;
};

class NoKeyGrabber final : public GlobalKeyGrabber {
public:
    using GlobalKeyGrabber::GlobalKeyGrabber;
    QString unavailableReason() const override { return QStringLiteral("not an X11 session"); }
    Result grab(int, QKeyCombination) override { return Result::Unavailable; }
    void ungrab(int) override {}
};

} // namespace

std::unique_ptr<GlobalKeyGrabber> makeGlobalKeyGrabber()
{
    if (x11::qtConnection()) {
        // Qt running on X11 does not ensure that the grabber's own connection opened, so that is
        // checked too.
        auto grabber = std::make_unique<XcbKeyGrabber>();
        if (grabber->unavailableReason().isEmpty())
            return grabber;
    }
    return std::make_unique<NoKeyGrabber>();
}

} // namespace tavik
