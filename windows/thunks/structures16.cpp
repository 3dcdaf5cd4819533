/*
 * Converts guest structures between their packed 16-bit layouts and the 32-bit ones, driven by one
 * table of field kinds per structure. Where both directions exist they share the table: `widen`
 * and `narrow` walk it in order, keeping a running offset on the 16-bit side and using four times
 * the field's index on the other. The exported functions merely bind a table to a pair of array
 * types. No state is kept between calls, though narrowing a CREATESTRUCT may add temporary
 * selectors to the caller's set.
 */
#include "windows/thunks/structures16.h"

#include "windows/thunks/temp_selectors.h"

namespace windows {

namespace {

// How one field passes between the layouts, every field being 32 bits in
// the wide one: a word widened with zeros (handle, message, flags) or with
// its sign (coordinate), a dword copied; towards 16 bits only, hInstance
// (the 16-bit instance, module base >> 12) and a string pointer (a far
// pointer, see `narrow_createstruct`).
enum class field_kind_t : uint8_t { word, coordinate, dword, instance, text };
using enum field_kind_t;

template <size_t F>
using fields_t = std::array<field_kind_t, F>;

constexpr size_t narrow_size(field_kind_t kind) { return kind == dword || kind == text ? 4 : 2; }

// Being constexpr, the sum can serve in the static_asserts below. For MSG it is 2 + 2 + 2 + 4 + 4
// + 2 + 2 = 18.
template <size_t F>
constexpr size_t narrow_size(const fields_t<F>& fields)
{
    size_t size = 0;
    for (const field_kind_t kind : fields)
        size += narrow_size(kind);
    return size;
}

// Entries must follow the guest order of the fields. The size checks catch a missing or wrongly
// sized entry, but not a `word` in place of a `coordinate`, which would silently lose the sign on
// widening.
constexpr fields_t<7> msg_fields = {word, word, word, dword, dword, coordinate, coordinate};
constexpr fields_t<4> rect_fields = {coordinate, coordinate, coordinate, coordinate};
constexpr fields_t<2> point_fields = {coordinate, coordinate};
// The only table with `instance` and `text` entries, so it can be used for narrowing alone.
constexpr fields_t<12> createstruct_fields = {dword,      instance,   word,  word, coordinate, coordinate,
                                              coordinate, coordinate, dword, text, text,       dword};
constexpr fields_t<10> minmaxinfo_fields = {coordinate, coordinate, coordinate, coordinate, coordinate,
                                            coordinate, coordinate, coordinate, coordinate, coordinate};
constexpr fields_t<7> windowpos_fields = {word, word, coordinate, coordinate, coordinate, coordinate, word};
constexpr fields_t<12> drawitem_fields = {word, word,       word,       word,       word,       word,
                                          word, coordinate, coordinate, coordinate, coordinate, dword};

// The wide form of a structure; every field is 32 bits wide there.
template <class Wide, const auto& Fields, size_t N>
Wide widen(const std::array<uint8_t, N>& narrow)
{
    static_assert(narrow_size(Fields) == N && 4 * Fields.size() == sizeof(Wide), "the table does not fit the layouts");
    Wide wide{};
    size_t at = 0;
    for (size_t k = 0; k < Fields.size(); ++k) {
        const field_kind_t kind = Fields[k];
        // Kinds other than `dword` and `coordinate` are read as an unsigned word. That suits
        // handles and flags but not `text`, which takes four bytes, so a table with such a field
        // must not be passed here.
        const uint32_t value = kind == dword        ? field<uint32_t>(narrow, at)
                               : kind == coordinate ? uint32_t(int32_t(field<int16_t>(narrow, at)))
                                                    : field<uint16_t>(narrow, at);
        set_field(wide, 4 * k, value);
        at += narrow_size(kind);
    }
    return wide;
}

// The 16-bit form; `selectors` is needed by text fields only.
template <class Narrow, const auto& Fields, size_t M>
Narrow narrow(const std::array<uint8_t, M>& wide, temp_selectors_t* selectors = nullptr)
{
    static_assert(narrow_size(Fields) == sizeof(Narrow) && 4 * Fields.size() == M,
                  "the table does not fit the layouts");
    Narrow narrow{};
    size_t at = 0;
    for (size_t k = 0; k < Fields.size(); ++k) {
        const uint32_t value = field<uint32_t>(wide, 4 * k);
        switch (Fields[k]) {
        case word:
        // The cast also sets the width of the store: `set_field` writes as many bytes as its
        // argument has, and a dword here would run into the next field or past the end of the
        // array.
        case coordinate: set_field(narrow, at, uint16_t(value)); break;
        // A module based at 00400000h becomes instance 0400h.
        case instance: set_field(narrow, at, uint16_t(value >> 12)); break;
        case dword: set_field(narrow, at, value); break;
        // A pointer such as 00401234h turns into a new selector with offset 0, while a value like
        // C012h is stored unchanged as 0000h:C012h. `selectors` is dereferenced without a test, so
        // a table with text fields must come with a non-null set.
        case text: set_field(narrow, at, value < 0x10000 ? value : uint32_t(selectors->add(value)) << 16); break;
        }
        at += narrow_size(Fields[k]);
    }
    return narrow;
}

} // namespace

msg32_t widen_msg(const msg16_t& msg) { return widen<msg32_t, msg_fields>(msg); }
msg16_t narrow_msg(const msg32_t& msg) { return narrow<msg16_t, msg_fields>(msg); }
rect32_t widen_rect(const rect16_t& rect) { return widen<rect32_t, rect_fields>(rect); }
rect16_t narrow_rect(const rect32_t& rect) { return narrow<rect16_t, rect_fields>(rect); }
point32_t widen_point(const point16_t& point) { return widen<point32_t, point_fields>(point); }
point16_t narrow_point(const point32_t& point) { return narrow<point16_t, point_fields>(point); }

createstruct16_t narrow_createstruct(const createstruct32_t& create, temp_selectors_t& selectors)
{
    return narrow<createstruct16_t, createstruct_fields>(create, &selectors);
}

minmaxinfo32_t widen_minmaxinfo(const minmaxinfo16_t& info) { return widen<minmaxinfo32_t, minmaxinfo_fields>(info); }
minmaxinfo16_t narrow_minmaxinfo(const minmaxinfo32_t& info) { return narrow<minmaxinfo16_t, minmaxinfo_fields>(info); }

windowpos32_t widen_windowpos(const windowpos16_t& position)
{
    return widen<windowpos32_t, windowpos_fields>(position);
}

windowpos16_t narrow_windowpos(const windowpos32_t& position)
{
    return narrow<windowpos16_t, windowpos_fields>(position);
}

drawitem16_t narrow_drawitem(const drawitem32_t& item) { return narrow<drawitem16_t, drawitem_fields>(item); }

} // namespace windows
