// The video library's MMX conversion of two rows of a YUV 4:2:0 frame to
// 32-bit pixels (stdcall, the step count; RET 4). The rows, planes,
// constants and tables are the library's globals at its preferred base,
// which the code-patch row's signature holds. Both rows share one row of
// chroma: the first works on copies of the U and V addresses, the second
// advances the stored ones. Four pixels per step, one 16-bit lane each:
//
//   L = high half of F * ((Y -us O) << 2)      signed multiply
//   b = clamp(TB[U] + L)
//   g = clamp(TGV[V] + TGU[U] + L)             wrapping additions
//   r = clamp(TR[V] + L)
//   clamp(x) = (x +ss K) -us K                 signed add, unsigned subtract
//   pixel = b | g << 8 | r << 16
//
// Pixels 0 and 1 take the step's first chroma sample, 2 and 3 its second;
// a table entry holds the even pixel's word, then the odd one's.

#include "windows/core/code_patch_natives.h"

#include "cpu/guarded_access.h"
#include "cpu/host_memory.h"
#include "cpu/i386.h"

#include <emmintrin.h>

namespace windows {

namespace {

// Destination and luma of each row, then the U and V planes.
constexpr uint32_t rows_address = 0x100457F8;
enum row_global_t : uint32_t { first_destination = 0, second_destination = 4, first_luma = 8, second_luma = 12,
                               u_plane = 16, v_plane = 20, row_globals_size = 24 };
// Luma offsets O, factors F and clamp biases K, four words each.
constexpr uint32_t constants_address = 0x1003E488;
constexpr uint32_t constants_size = 24;
// TB and TGU are indexed by U, TGV and TR by V.
constexpr uint32_t tables_address = 0x10046C50;
enum table_t : uint32_t { table_b = 0, table_gv = 0x400, table_gu = 0x800, table_r = 0xC00 };
// The second chroma sample's entries are read 8 bytes wide.
constexpr uint32_t tables_size = 0x1000 + 4;
// The routine's four pushes.
constexpr uint32_t saves_size = 16;

constexpr uint32_t fixed_cost = 31;
constexpr uint32_t step_cost = 57;

// The steps a row takes: the test follows the step, in 32 bits, so a row
// whose end wraps below its start takes one.
uint32_t steps_of(uint32_t destination, uint32_t count)
{
    const uint32_t end = count * 16 + destination;
    const uint32_t after_first = destination + 16;
    return after_first < end ? 1 + uint32_t((uint64_t(end - after_first) + 15) / 16) : 1;
}

struct row_t {
    uint32_t destination;
    uint32_t luma;
    uint32_t steps;
};

// The constants and tables of every lane.
struct lanes_t {
    __m128i offset, factor, bias;
    const uint8_t* tables;
};

inline __m128i entry_pair(const uint8_t* table, uint8_t first, uint8_t second)
{
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(i386::load_host<32>(table + 4 * first))),
                              _mm_cvtsi32_si128(int(i386::load_host<32>(table + 4 * second))));
}

inline __m128i clamp(__m128i value, __m128i bias) { return _mm_subs_epu16(_mm_adds_epi16(value, bias), bias); }

inline void convert_step(const lanes_t& lanes, const uint8_t* luma, const uint8_t* u, const uint8_t* v,
                         uint8_t* destination)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i y = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(i386::load_host<32>(luma))), zero);
    const __m128i l = _mm_mulhi_epi16(_mm_slli_epi16(_mm_subs_epu16(y, lanes.offset), 2), lanes.factor);
    const uint8_t* const t = lanes.tables;
    const __m128i b = clamp(_mm_add_epi16(entry_pair(t + table_b, u[0], u[1]), l), lanes.bias);
    const __m128i g = clamp(_mm_add_epi16(_mm_add_epi16(entry_pair(t + table_gv, v[0], v[1]),
                                                        entry_pair(t + table_gu, u[0], u[1])),
                                          l),
                            lanes.bias);
    const __m128i r = clamp(_mm_add_epi16(entry_pair(t + table_r, v[0], v[1]), l), lanes.bias);
    const __m128i pixels = _mm_or_si128(_mm_or_si128(_mm_unpacklo_epi16(b, zero),
                                                     _mm_slli_epi32(_mm_unpacklo_epi16(g, zero), 8)),
                                        _mm_slli_epi32(_mm_unpacklo_epi16(r, zero), 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), pixels);
}

void convert_row(const lanes_t& lanes, uint8_t* memory, const row_t& row, uint32_t u, uint32_t v)
{
    for (uint32_t step = 0; step < row.steps; ++step)
        convert_step(lanes, memory + row.luma + 4 * step, memory + u + 2 * step, memory + v + 2 * step,
                     memory + row.destination + 16 * step);
}

// Every byte a row will touch, before anything is changed.
void check_row(i386::i386_t& cpu, const row_t& row, uint32_t u, uint32_t v)
{
    i386::check_guarded(cpu, row.destination, uint64_t(row.steps) * 16, true);
    i386::check_guarded(cpu, row.luma, uint64_t(row.steps) * 4, false);
    i386::check_guarded(cpu, u, uint64_t(row.steps) * 2, false);
    i386::check_guarded(cpu, v, uint64_t(row.steps) * 2, false);
}

} // namespace

uint32_t native_bink_yuv_to_rgb32(i386::i386_t& cpu, zul::logger_t*, uint8_t* memory)
{
    const uint32_t esp = cpu.regs[i386::ESP];
    i386::check_guarded(cpu, esp, 8, false);
    i386::check_guarded(cpu, esp - saves_size, saves_size, true);
    i386::check_guarded(cpu, rows_address, row_globals_size, true);
    i386::check_guarded(cpu, constants_address, constants_size, false);
    i386::check_guarded(cpu, tables_address, tables_size, false);
    const uint32_t return_address = i386::load_host<32>(memory + esp);
    const uint32_t count = i386::load_host<32>(memory + esp + 4);
    uint8_t* const globals = memory + rows_address;
    const auto global = [globals](row_global_t slot) { return i386::load_host<32>(globals + slot); };
    const uint32_t u = global(u_plane);
    const uint32_t v = global(v_plane);
    const row_t first{global(first_destination), global(first_luma), steps_of(global(first_destination), count)};
    const row_t second{global(second_destination), global(second_luma), steps_of(global(second_destination), count)};
    check_row(cpu, first, u, v);
    check_row(cpu, second, u, v);

    uint8_t* const saves = memory + esp - saves_size;
    i386::store_host<32>(saves + 12, cpu.regs[i386::EBX]);
    i386::store_host<32>(saves + 8, cpu.regs[i386::EBP]);
    i386::store_host<32>(saves + 4, cpu.regs[i386::ESI]);
    i386::store_host<32>(saves, cpu.regs[i386::EDI]);
    const uint8_t* const constants = memory + constants_address;
    const lanes_t lanes{_mm_loadl_epi64(reinterpret_cast<const __m128i*>(constants)),
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(constants + 8)),
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(constants + 16)), memory + tables_address};
    for (const row_t* row : {&first, &second})
        convert_row(lanes, memory, *row, u, v);

    const uint32_t second_end = count * 16 + second.destination;
    i386::store_host<32>(globals + first_destination, count * 16 + first.destination);
    i386::store_host<32>(globals + first_luma, first.luma + 4 * first.steps);
    i386::store_host<32>(globals + second_destination, second_end);
    i386::store_host<32>(globals + second_luma, second.luma + 4 * second.steps);
    i386::store_host<32>(globals + u_plane, u + 2 * second.steps);
    i386::store_host<32>(globals + v_plane, v + 2 * second.steps);
    cpu.regs[i386::EAX] = second_end;
    cpu.regs[i386::EDX] = second.luma + 4 * second.steps;
    cpu.regs[i386::ESP] = esp + 8;
    cpu.eip = return_address;
    return fixed_cost + step_cost * (first.steps + second.steps);
}

} // namespace windows
