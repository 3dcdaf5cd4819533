// The class registry: classes are the live type-12 handles, and a class's
// handle value is its atom. Names match with A-Z folded; the lower slot
// wins when a name was registered twice.

#include "windows/core/errors.h"
#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"
#include "windows/user/window.h"
#include "windows/user/window_class.h"

namespace windows {

namespace {

// More extra bytes than this would size every window's longs from one
// guest value.
constexpr int32_t most_window_extra = 65536;

// Only the 26 ASCII capitals change, so u'Q' (81) becomes u'q' (113) while accented letters must
// match exactly.
char16_t fold(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit; }

bool same_name(const zul::string_t<char16_t>& a, const zul::string_t<char16_t>& b)
{
    // Folding maps one unit to one unit, so names of different lengths can never match.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

} // namespace

// Walks the class handles from the start of the table; find_next gives 0 when there is no further
// one, which ends the loop. The first match is returned with its handle, and an empty handle means
// no class has the name.
live_handle_t<windowclass_t> windows_process_t::find_class_by_name(const zul::string_t<char16_t>& name) const
{
    for (uint32_t at = handles->find_next(windowclass_t::handle_type, 0, false); at;
         at = handles->find_next(windowclass_t::handle_type, at, false)) {
        auto* found = static_cast<windowclass_t*>(handles->lookup(at));
        if (same_name(found->name, name))
            return {at, found};
    }
    return {};
}

// Takes either a class atom or a name, as the class-name arguments of the Windows calls do, and
// gives an empty handle when neither leads to a class.
template <bool wide>
live_handle_t<windowclass_t> windows_process_t::find_class(uint32_t name_or_atom)
{
    // The mask lets through multiples of 4 up to 0xFFFC: 0x0048 is tried as a handle, while 0x0049
    // and the pointer 0x00401000 are not. A value that passes but is no class still goes on to the
    // name lookup.
    if ((name_or_atom & ~uint32_t(0xFFFC)) == 0)
        if (const live_handle_t<windowclass_t> found = lookup_as<windowclass_t>(*handles, name_or_atom))
            return found;
    // No class has a name longer than an atom's: a longer one is read no
    // further.
    zul::string_t<char16_t> name;
    if (!get_atom_name<wide>(name_or_atom, name))
        return {};
    return find_class_by_name(name);
}

// Gives the class its own copy in guest memory, so that the guest may reuse its buffer after
// registering. Returns the copy's guest address, or 0 when the heap has no room.
template <bool wide>
uint32_t windows_process_t::copy_guest_string(uint32_t address)
{
    if (!wide)
        return _strdup(address);
    const zul::string_t<char16_t> text = get_ustring<true>(address, -1);
    // Bytes, not units, with the terminator counted: a name of 5 units takes 12.
    const uint32_t size = uint32_t(2 * (text.size() + 1));
    const uint32_t copy = heap_alloc(process_heap.handle(), 0, size);
    if (copy != 0)
        write_guest(copy, text.c_str(), size);
    return copy;
}

// The record is taken by value because its string pointers are replaced on the way. Both the name
// and the menu are read through the guest's own pointers before these give way to the copies.
template <bool wide>
uint32_t windows_process_t::register_class(wndclass_record_t record)
{
    if (record.window_extra > most_window_extra)
        return set_last_error(error_invalid_parameter, 0);
    // The class keeps its name for lookups: a name of the length Windows'
    // atoms allow, as class names are atoms there.
    zul::string_t<char16_t> name;
    if (!get_atom_name<wide>(record.class_name, name))
        return set_last_error(error_invalid_parameter, 0);
    // Menu names below 0x10000 are integer resource ids: they load like string names but are
    // stored unchanged, having no text to copy.
    const uint32_t class_menu = record.menu_name ? LoadMenuAW<wide>(record.instance, record.menu_name) : 0;
    if (record.menu_name >= 0x10000)
        record.menu_name = copy_guest_string<wide>(record.menu_name);
    // An atom below 0x10000 is likewise stored as it came.
    if (record.class_name >= 0x10000)
        record.class_name = copy_guest_string<wide>(record.class_name);
    // The atom is a WORD: the handle without its process bits.
    return handles->create<windowclass_t>(record, name, class_menu, uint8_t(wide)).handle() & 0xFFFF;
}

template <bool wide>
uint32_t windows_process_t::RegisterClassAW(uint32_t lpWndClass)
{
    wndclass_record_t record;
    // WNDCLASS begins at the style field, so the 10 dwords land from there on; size and small_icon
    // keep their zeros.
    read_guest(lpWndClass, &record.style, 40);
    return register_class<wide>(record);
}

template <bool wide>
uint32_t windows_process_t::RegisterClassExAW(uint32_t lpWndClassEx)
{
    wndclass_record_t record;
    read_guest(lpWndClassEx, &record, sizeof record);
    // Only a size below 48 is refused; a larger one is accepted and the bytes past the record are
    // not read.
    if (record.size < sizeof record)
        return set_last_error(error_invalid_parameter, 0);
    return register_class<wide>(record);
}

// Windows of the class keep their copies of its values.
template <bool wide>
uint32_t windows_process_t::UnregisterClassAW(uint32_t lpClassName, uint32_t)
{
    // Accepts an atom as well as a name; the second argument has no part in the lookup.
    const live_handle_t<windowclass_t> found = find_class<wide>(lpClassName);
    if (!found)
        return set_last_error(error_cannot_find_wnd_class, 0);
    handles->close(found.handle(), windowclass_t::handle_type);
    return 1;
}

// The names come back as stored: the class's own copies, or the integers.
template <bool wide>
uint32_t windows_process_t::GetClassInfoAW(uint32_t, uint32_t lpClassName, uint32_t lpWndClass)
{
    const live_handle_t<windowclass_t> found = find_class<wide>(lpClassName);
    if (!found)
        return set_last_error(error_cannot_find_wnd_class, 0);
    const wndclass_record_t& record = *found.object();
    // Writes the same 40 bytes RegisterClass reads, so size and small_icon never reach the guest.
    write_guest(lpWndClass, &record.style, 40);
    return 1;
}

// Goes from window to class handle to class. A window whose class handle no longer resolves fails
// with the same error as a bad window handle.
template <bool wide>
uint32_t windows_process_t::GetClassLongAW(uint32_t hWnd, uint32_t nIndex)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    const live_handle_t<windowclass_t> found =
        window ? lookup_as<windowclass_t>(*handles, window->class_handle) : live_handle_t<windowclass_t>();
    if (!found)
        return set_last_error(error_invalid_window_handle, 0);
    const windowclass_t& c = *found.object();
    // The index arrives unsigned: 0xFFFFFFE6 is -26, the class style. The cases follow the GCL_
    // and GCW_ offsets of the Windows headers.
    switch (int32_t(nIndex)) {
    case -32:
        // Cut to 16 bits as in register_class, so the value equals the atom registration returned.
        return window->class_handle & 0xFFFF;
    case -26:
        return c.style;
    case -24:
        return c.wndproc;
    case -20:
        return uint32_t(c.class_extra);
    case -18:
        return uint32_t(c.window_extra);
    case -16:
        return c.instance;
    case -14:
        return c.icon;
    case -12:
        return c.cursor;
    case -10:
        return c.background;
    case -8:
        return c.menu_name;
    }
    // Other indices, among them the offsets from 0 up that would address class extra bytes, read
    // as 0 and set no error.
    return 0;
}

// Finds the class as GetClassLongAW does, then writes its name in the caller's character width,
// whichever form registered it.
template <bool wide>
uint32_t windows_process_t::GetClassNameAW(uint32_t hWnd, uint32_t lpClassName, uint32_t nMaxCount)
{
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hWnd);
    const live_handle_t<windowclass_t> found =
        window ? lookup_as<windowclass_t>(*handles, window->class_handle) : live_handle_t<windowclass_t>();
    if (!found)
        return set_last_error(error_invalid_window_handle, 0);
    return put_ustring<wide>(lpClassName, nMaxCount, found->name);
}

// The templates are defined in a .cpp, so both widths are instantiated here for callers elsewhere.
// register_class and copy_guest_string need no entry, as the listed functions pull them in.
#define VELMOX_CLASS_FORMS(W)                                                                                     \
    template live_handle_t<windowclass_t> windows_process_t::find_class<W>(uint32_t);                            \
    template uint32_t windows_process_t::RegisterClassAW<W>(uint32_t);                                            \
    template uint32_t windows_process_t::RegisterClassExAW<W>(uint32_t);                                          \
    template uint32_t windows_process_t::UnregisterClassAW<W>(uint32_t, uint32_t);                                \
    template uint32_t windows_process_t::GetClassInfoAW<W>(uint32_t, uint32_t, uint32_t);                         \
    template uint32_t windows_process_t::GetClassLongAW<W>(uint32_t, uint32_t);                                   \
    template uint32_t windows_process_t::GetClassNameAW<W>(uint32_t, uint32_t, uint32_t);
VELMOX_CLASS_FORMS(false)
VELMOX_CLASS_FORMS(true)
#undef VELMOX_CLASS_FORMS

} // namespace windows
