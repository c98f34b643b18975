/*
 * Watches who owns the XdndSelection over its own X connection and turns a new owner into a list
 * of type names and a higher count. XFixes notices reach handle, which passes the owner to
 * ownerChanged. That either publishes the owner's type list at once or sends a TARGETS request,
 * whose answer comes back through handle to targetsArrived. In both paths the types are stored
 * before the count moves, so a caller that sees a new count from changeCount reads the matching
 * types.
 */
#include "XdndDragPasteboard.h"

#include "platform/XcbSupport.h"

#include <xcb/xfixes.h>

#include <cstdlib>

namespace tavik {

namespace {

// Takes a null reply, which is what a failed request gives, and answers it with an empty list like
// a property of another type. The caller still owns the reply and frees it.
QList<xcb_atom_t> atomsOf(xcb_get_property_reply_t* r)
{
    QList<xcb_atom_t> out;
    if (!r || r->type != XCB_ATOM_ATOM || r->format != 32)
        return out;
    const auto* v = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
    // The length is in bytes and an atom takes four: 12 bytes give 3 atoms.
    const int n = xcb_get_property_value_length(r) / 4;
    for (int i = 0; i < n; ++i)
        out << v[i];
    return out;
}

// Targets that ask the source for something other than its data.
bool isMetaTarget(const QString& name)
{
    return name == u"TARGETS" || name == u"MULTIPLE" || name == u"TIMESTAMP" || name == u"SAVE_TARGETS" || name == u"DELETE";
}

} // namespace

XdndDragPasteboard::XdndDragPasteboard()
{
    connection_ = std::make_unique<x11::EventConnection>([this](const xcb_generic_event_t& e) { handle(e); });
    if (!connection_->isValid())
        return;
    xcb_connection_t* c = connection_->get();
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!ext || !ext->present)
        return;
    // XFixes expects a client to agree on a version before it sends the extension's other
    // requests.
    auto* version = xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr);
    if (!version)
        return;
    free(version);
    // An unmapped window of our own to receive the answers to TARGETS.
    requestor_ = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, requestor_, connection_->root(), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_xfixes_select_selection_input(
        c, requestor_, atom("XdndSelection"), XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    xcb_flush(c);
    // Set last because isValid() reads it: an early return above leaves it 0, and changeCount()
    // then never touches the connection.
    xfixesEvent_ = ext->first_event;
    connection_->drain();
}

XdndDragPasteboard::~XdndDragPasteboard() = default;

xcb_atom_t XdndDragPasteboard::atom(const char* name)
{
    return connection_->atom(name);
}

int XdndDragPasteboard::changeCount()
{
    // A notice may already wait on the socket; read it without blocking.
    if (isValid())
        connection_->drain();
    return count_;
}

QStringList XdndDragPasteboard::types() { return types_; }

void XdndDragPasteboard::handle(const xcb_generic_event_t& event)
{
    // The top bit marks events sent by another client, as answers to a selection request are: 159
    // becomes 31, XCB_SELECTION_NOTIFY.
    const uint8_t type = event.response_type & 0x7f;
    if (xfixesEvent_ && type == xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
        if (e.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && e.owner != XCB_WINDOW_NONE)
            ownerChanged(e.owner, e.selection_timestamp);
    } else if (type == XCB_SELECTION_NOTIFY) {
        const auto& e = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        // An answer carries the time of its request, so a late one for an earlier drag doesn't
        // match and is dropped.
        if (pending_ && e.requestor == requestor_ && e.time == pendingTime_)
            targetsArrived(e.property);
    }
}

// Waits for the server's reply. Reads up to 1024 atoms, and gives an empty list when the window is
// gone or has no such property.
QList<xcb_atom_t> XdndDragPasteboard::typeList(xcb_window_t owner)
{
    xcb_connection_t* c = connection_->get();
    xcb_get_property_reply_t* list = xcb_get_property_reply(
        c, xcb_get_property(c, 0, owner, atom("XdndTypeList"), XCB_ATOM_ATOM, 0, 1024), nullptr);
    const QList<xcb_atom_t> offered = atomsOf(list);
    free(list);
    return offered;
}

void XdndDragPasteboard::ownerChanged(xcb_window_t owner, xcb_timestamp_t time)
{
    xcb_connection_t* c = connection_->get();
    owner_ = owner;
    const QList<xcb_atom_t> offered = typeList(owner);
    if (!offered.isEmpty()) {
        // Stops an answer still due for an earlier drag from replacing these types.
        pending_ = false;
        types_ = names(offered);
        ++count_;
        return;
    }
    // Three types or fewer: the source names them when asked for its TARGETS. A newer drag
    // replaces an answer still awaited.
    pending_ = true;
    pendingTime_ = time;
    xcb_convert_selection(c, requestor_, atom("XdndSelection"), atom("TARGETS"), atom("TAVIK_DRAG_TARGETS"), time);
    xcb_flush(c);
}

void XdndDragPasteboard::targetsArrived(xcb_atom_t property)
{
    pending_ = false;
    QList<xcb_atom_t> offered;
    if (property != XCB_ATOM_NONE) {
        xcb_connection_t* c = connection_->get();
        // The 1 deletes the property once it is read to its end, so the next answer starts without
        // leftovers.
        xcb_get_property_reply_t* r
            = xcb_get_property_reply(c, xcb_get_property(c, 1, requestor_, property, XCB_ATOM_ATOM, 0, 1024), nullptr);
        offered = atomsOf(r);
        free(r);
    }
    types_.clear();
    for (const QString& n : names(offered))
        if (!isMetaTarget(n))
            types_ << n;
    // Sources may take the selection before they write their type list, and some (Qt's) refuse
    // TARGETS: by the time the answer is here, a list the source writes is there.
    if (types_.isEmpty())
        types_ = names(typeList(owner_));
    // Moves on even when no types were found: the drag itself still counts.
    ++count_;
}

// Sends the requests for unknown atoms first and collects the replies after, so many names cost
// about one round trip. Names are kept because an atom's name doesn't change while the server
// runs. The result keeps the order of the atoms, without duplicates; an atom whose lookup failed
// is left out and asked for again next time.
QStringList XdndDragPasteboard::names(const QList<xcb_atom_t>& atoms)
{
    xcb_connection_t* c = connection_->get();
    QHash<xcb_atom_t, xcb_get_atom_name_cookie_t> asked;
    for (const xcb_atom_t a : atoms)
        if (!names_.contains(a) && !asked.contains(a))
            asked.insert(a, xcb_get_atom_name(c, a));
    for (auto it = asked.cbegin(); it != asked.cend(); ++it) {
        xcb_get_atom_name_reply_t* r = xcb_get_atom_name_reply(c, it.value(), nullptr);
        if (r)
            names_.insert(it.key(), QString::fromUtf8(xcb_get_atom_name_name(r), xcb_get_atom_name_name_length(r)));
        free(r);
    }
    QStringList out;
    for (const xcb_atom_t a : atoms) {
        const QString n = names_.value(a);
        if (!n.isEmpty() && !out.contains(n))
            out << n;
    }
    return out;
}

} // namespace tavik
