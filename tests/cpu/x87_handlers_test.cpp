// The x87 handler families in all six blocks: one table of instructions
// with the stack, status word and memory before and after, then what the
// table cannot show (EAX, EFLAGS, the next instruction, the token census).

#include <gtest/gtest.h>

#include <limits>

#include "cpu/block_map.h"
#include "tests/cpu/x87_rows.h"

namespace i386::testing {
namespace {

// Checks x87 instructions by the state they leave, in all six blocks. A table row describes one
// instruction with its surroundings, and the first test hands each row to run_x87_row; the other
// tests set registers, memory and stack by hand, run the code and read the CPU back. load_stack
// makes its first value ST(0), so one value puts the top at slot 7 and two put it at slot 6. Cases
// of one block share a block_cpu_t, so each sets the state it depends on. nan_a and nan_b differ
// in payload, which lets a row show whose NaN survived.
constexpr uint64_t nan_a = 0x7FF8000000000001, nan_b = 0x7FF8000000000002;
// The quiet NaN that an invalid operation produces, such as 0/0 or the root of -1. Its sign bit is
// set and its payload is empty, so a row can tell it from nan_a and nan_b, which come from an
// operand.
constexpr uint64_t default_nan = 0xFFF8000000000000;
// TOP is held in bits 11 to 13 of the status word: 7 << 11 is 0x3800 and 6 << 11 is 0x3000. Rows
// combine it with the condition and exception bits they expect, so a wrong stack depth shows up in
// the status word as well.
constexpr uint16_t top7 = 0x3800, top6 = 0x3000;
// cw_single sets precision control to 00 and rounds to nearest. The other three keep extended
// precision and change RC in bits 10 and 11: 01 down, 10 up, 11 toward zero. Storing -2.5 as an
// integer gives -3 under cw_down and -2 under cw_up, while 2.5 gives 2 under cw_zero.
constexpr uint16_t cw_single = 0x007F, cw_down = 0x077F, cw_up = 0x0B7F, cw_zero = 0x0F7F;

// Builds the ten bytes of an 80-bit operand in memory order: the significand, low byte first, then
// the word with sign and exponent. The integer bit is explicit here, so 1.0 is
// m80(0x8000000000000000, 0x3FFF), and leaving that bit out produces the unnormal and
// pseudo-infinity operands of the table.
std::vector<uint8_t> m80(uint64_t significand, uint16_t top)
{
    std::vector<uint8_t> bytes = le(significand, 8);
    bytes.push_back(uint8_t(top));
    bytes.push_back(uint8_t(top >> 8));
    return bytes;
}

// What FBSTP stores when the value has no 18-digit form. The table expects it for 10^18, infinity
// and a NaN, while 999999999999999872 still fits and is stored as digits.
const std::vector<uint8_t> bcd_indefinite = {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0xFF};

// The number after the code bytes is the ModRM reg field for a memory operand, or -1 when the
// bytes already hold a full register form. Stack lists start at ST(0), and the expected status
// word includes TOP. For FLD m80 a double keeps 53 of 64 significand bits: in 0x8000000000000400
// the dropped 11 bits are exactly half and the kept part is even, so the result is 1.0; in
// 0x8000000000000C00 the kept part is odd, so it rises to 0x3FF0000000000002. Rows that differ
// only in the control word show whether an instruction obeys RC.
const x87_row_t rows[] = {
    // Loads: the memory forms clear C1, the register and constant loads do not.
    {"FLD m32 of a signalling NaN", {0xD9}, 0, {}, {0x7FF8000020000000}, top7, le(0x7F800001, 4), {}, 0x037F, 0x0200},
    {"FLD m64 keeps a signalling NaN", {0xDD}, 0, {}, {0x7FF0000000000001}, top7, le(0x7FF0000000000001, 8)},
    {"FILD m16 8000h", {0xDF}, 0, {}, {0xC0E0000000000000}, top7, le(0x8000, 2)},
    {"FILD m32 -1", {0xDB}, 0, {}, {bits(-1.0)}, top7, le(0xFFFFFFFF, 4)},
    {"FILD m64 2^53+1 to nearest", {0xDF}, 5, {}, {0x4340000000000000}, top7, le(0x0020000000000001, 8)},
    {"FILD m64 2^53+1 up", {0xDF}, 5, {}, {0x4340000000000001}, top7, le(0x0020000000000001, 8), {}, cw_up},
    {"FILD m64 2^53+1 toward zero", {0xDF}, 5, {}, {0x4340000000000000}, top7, le(0x0020000000000001, 8), {}, cw_zero},
    {"FLD m80 halfway to even", {0xDB}, 5, {}, {0x3FF0000000000000}, top7, m80(0x8000000000000400, 0x3FFF)},
    {"FLD m80 halfway up to even", {0xDB}, 5, {}, {0x3FF0000000000002}, top7, m80(0x8000000000000C00, 0x3FFF)},
    {"FLD m80 rounds to nearest under RC zero", {0xDB}, 5, {}, {bits(2.0)}, top7, m80(0xFFFFFFFFFFFFFFFF, 0x3FFF), {}, cw_zero},
    {"FLD m80 of an unnormal", {0xDB}, 5, {}, {default_nan}, top7, m80(0x4000000000000000, 0x3FFF)},
    {"FLD m80 of a pseudo-infinity", {0xDB}, 5, {}, {default_nan}, top7, m80(0, 0x7FFF)},
    {"FLD m80 of a denormal", {0xDB}, 5, {}, {0x8000000000000000}, top7, m80(0x0000000000000001, 0x8000)},
    {"FLD m80 below the double range", {0xDB}, 5, {}, {1}, top7, m80(0x8000000000000000, 0x3BCD)},
    {"FLD m80 beyond the double range", {0xDB}, 5, {}, {0xFFF0000000000000}, top7, m80(0x8000000000000000, 0xC3FF)},
    {"FBLD 18 nines", {0xDF}, 4, {}, {0x43ABC16D674EC800}, top7, {0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x00}},
    {"FBLD -0", {0xDF}, 4, {}, {0x8000000000000000}, top7, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
    {"FLD ST(0)", {0xD9, 0xC0}, -1, {bits(1.5)}, {bits(1.5), bits(1.5)}, top6 | 0x0200, {}, {}, 0x037F, 0x0200},
    {"FLDPI toward zero", {0xD9, 0xEB}, -1, {}, {0x400921FB54442D18}, top7, {}, {}, cw_zero},
    {"FLDZ", {0xD9, 0xEE}, -1, {}, {0}, top7},

    // Stores: no status change, the pop after the write.
    {"FST m32 of 1e300 to nearest", {0xD9}, 2, {bits(1e300)}, {bits(1e300)}, top7, {}, le(0x7F800000, 4)},
    {"FST m32 of 1e300 toward zero", {0xD9}, 2, {bits(1e300)}, {bits(1e300)}, top7, {}, le(0x7F7FFFFF, 4), cw_zero},
    {"FST m32 of 1e300 down", {0xD9}, 2, {bits(1e300)}, {bits(1e300)}, top7, {}, le(0x7F7FFFFF, 4), cw_down},
    {"FST m32 of the default NaN", {0xD9}, 2, {default_nan}, {default_nan}, top7, {}, le(0xFFC00000, 4)},
    {"FST m32 of a signalling NaN", {0xD9}, 2, {0x7FF0000000000001}, {0x7FF0000000000001}, top7, {}, le(0x7FC00000, 4)},
    {"FST m32 rounds once at PC 00", {0xD9}, 2, {bits(16777217.0)}, {bits(16777217.0)}, top7, {}, le(0x4B800000, 4), cw_single},
    {"FSTP m32", {0xD9}, 3, {bits(1.5), bits(2.0)}, {bits(2.0)}, top7, {}, le(0x3FC00000, 4)},
    {"FST m64 of a signalling NaN", {0xDD}, 2, {0x7FF0000000000001}, {0x7FF0000000000001}, top7, {}, le(0x7FF0000000000001, 8)},
    {"FSTP m64", {0xDD}, 3, {bits(1.5), bits(2.0)}, {bits(2.0)}, top7, {}, le(bits(1.5), 8)},
    {"FSTP m80 of 1.0", {0xDB}, 7, {bits(1.0)}, {}, 0, {}, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}},
    {"FSTP m80 of -0", {0xDB}, 7, {0x8000000000000000}, {}, 0, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80}},
    {"FSTP m80 of the smallest subnormal", {0xDB}, 7, {1}, {}, 0, {}, m80(0x8000000000000000, 0x3BCD)},
    {"FSTP m80 of a signalling NaN", {0xDB}, 7, {0x7FF0000000000001}, {}, 0, {}, m80(0xC000000000000800, 0x7FFF)},
    {"FIST m16 of 40000 saturates", {0xDF}, 2, {bits(40000.0)}, {bits(40000.0)}, top7, {}, {0xFF, 0x7F}},
    {"FIST m16 of 32767.5", {0xDF}, 2, {bits(32767.5)}, {bits(32767.5)}, top7, {}, {0xFF, 0x7F}},
    {"FIST m16 of -40000", {0xDF}, 2, {bits(-40000.0)}, {bits(-40000.0)}, top7, {}, {0x00, 0x80}},
    {"FIST m16 of 3e9", {0xDF}, 2, {bits(3.0e9)}, {bits(3.0e9)}, top7, {}, {0x00, 0x80}},
    {"FIST m16 of 32767.9 toward zero", {0xDF}, 2, {bits(32767.9)}, {bits(32767.9)}, top7, {}, {0xFF, 0x7F}, cw_zero},
    {"FISTP m16 of a NaN", {0xDF}, 3, {nan_a}, {}, 0, {}, {0x00, 0x80}},
    {"FIST m32 of -2.5 to nearest", {0xDB}, 2, {bits(-2.5)}, {bits(-2.5)}, top7, {}, le(0xFFFFFFFE, 4)},
    {"FIST m32 of -2.5 down", {0xDB}, 2, {bits(-2.5)}, {bits(-2.5)}, top7, {}, le(0xFFFFFFFD, 4), cw_down},
    {"FIST m32 of -2.5 up", {0xDB}, 2, {bits(-2.5)}, {bits(-2.5)}, top7, {}, le(0xFFFFFFFE, 4), cw_up},
    {"FIST m32 of 2.5 up", {0xDB}, 2, {bits(2.5)}, {bits(2.5)}, top7, {}, le(3, 4), cw_up},
    {"FIST m32 of 2.5 toward zero", {0xDB}, 2, {bits(2.5)}, {bits(2.5)}, top7, {}, le(2, 4), cw_zero},
    {"FIST m32 of 2147483647.5", {0xDB}, 2, {bits(2147483647.5)}, {bits(2147483647.5)}, top7, {}, le(0x80000000, 4)},
    {"FIST m32 of 2147483647.5 toward zero", {0xDB}, 2, {bits(2147483647.5)}, {bits(2147483647.5)}, top7, {}, le(0x7FFFFFFF, 4), cw_zero},
    {"FIST m32 of 16777217 at PC 00", {0xDB}, 2, {bits(16777217.0)}, {bits(16777217.0)}, top7, {}, le(16777217, 4), cw_single},
    {"FISTP m32", {0xDB}, 3, {bits(-7.0)}, {}, 0, {}, le(0xFFFFFFF9, 4)},
    {"FISTP m64 of 2^63", {0xDF}, 7, {bits(9223372036854775808.0)}, {}, 0, {}, le(0x8000000000000000, 8)},
    {"FISTP m64 of -3", {0xDF}, 7, {bits(-3.0)}, {}, 0, {}, le(0xFFFFFFFFFFFFFFFD, 8)},
    {"FBSTP 1234", {0xDF}, 6, {bits(1234.0)}, {}, 0, {}, {0x34, 0x12, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"FBSTP -1234", {0xDF}, 6, {bits(-1234.0)}, {}, 0, {}, {0x34, 0x12, 0, 0, 0, 0, 0, 0, 0, 0x80}},
    {"FBSTP 2.5 to even under RC up", {0xDF}, 6, {bits(2.5)}, {}, 0, {}, {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0}, cw_up},
    {"FBSTP -0.4", {0xDF}, 6, {bits(-0.4)}, {}, 0, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}},
    {"FBSTP below 10^18", {0xDF}, 6, {bits(999999999999999872.0)}, {}, 0, {},
     {0x72, 0x98, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x00}},
    {"FBSTP 10^18", {0xDF}, 6, {bits(1e18)}, {}, 0, {}, bcd_indefinite},
    {"FBSTP infinity", {0xDF}, 6, {0x7FF0000000000000}, {}, 0, {}, bcd_indefinite},
    {"FBSTP a NaN", {0xDF}, 6, {nan_a}, {}, 0, {}, bcd_indefinite},
    {"FST ST(0)", {0xDD, 0xD0}, -1, {bits(1.0)}, {bits(1.0)}, top7},
    {"FSTP ST(0)", {0xDD, 0xD8}, -1, {bits(1.0), bits(2.0)}, {bits(2.0)}, top7},
    {"FSTP ST(1)", {0xDD, 0xD9}, -1, {bits(1.0), bits(2.0)}, {bits(1.0)}, top7},

    // The arithmetic template.
    {"FADD m32", {0xD8}, 0, {bits(1.5)}, {bits(3.5)}, top7, le(0x40000000, 4)},
    {"FIADD m16", {0xDE}, 0, {bits(1.5)}, {bits(3.5)}, top7, le(2, 2)},
    {"FIMUL m32", {0xDA}, 1, {bits(1.5)}, {bits(6.0)}, top7, le(4, 4)},
    {"FSUB m64", {0xDC}, 4, {bits(5.0)}, {bits(3.0)}, top7, le(bits(2.0), 8)},
    {"FSUBR m64", {0xDC}, 5, {bits(5.0)}, {bits(-3.0)}, top7, le(bits(2.0), 8)},
    {"FDIVR m64", {0xDC}, 7, {bits(1.5)}, {bits(2.0)}, top7, le(bits(3.0), 8)},
    {"FIDIV m32 1/3 at PC 00", {0xDA}, 6, {bits(1.0)}, {0x3FD5555560000000}, top7, le(3, 4), {}, cw_single},
    {"FDIV by 1e-50 at PC 00 divides by zero", {0xDC}, 6, {bits(1.0)}, {0x7FF0000000000000}, top7 | 0x0004,
     le(bits(1e-50), 8), {}, cw_single},
    {"FDIV by a NaN leaves ZE", {0xDC}, 6, {bits(1.0)}, {nan_a}, top7, le(nan_a, 8)},
    {"FDIV 0/0", {0xD8, 0xF1}, -1, {0, 0}, {default_nan, 0}, top6 | 0x0004},
    {"FDIV by -0 leaves C0-C3", {0xD8, 0xF1}, -1, {bits(1.0), 0x8000000000000000}, {0xFFF0000000000000, 0x8000000000000000},
     top6 | 0x4704, {}, {}, 0x037F, 0x4700},
    {"FSUB ST(0), ST(1)", {0xD8, 0xE1}, -1, {bits(1.0), bits(5.0)}, {bits(-4.0), bits(5.0)}, top6},
    {"FSUBR ST(0), ST(1)", {0xD8, 0xE9}, -1, {bits(1.0), bits(5.0)}, {bits(4.0), bits(5.0)}, top6},
    {"FDIVR ST(1), ST(0)", {0xDC, 0xF1}, -1, {bits(2.0), bits(6.0)}, {bits(2.0), bits(2.0 / 6.0)}, top6},
    {"FDIV ST(1), ST(0)", {0xDC, 0xF9}, -1, {bits(2.0), bits(6.0)}, {bits(2.0), bits(3.0)}, top6},
    {"FSUBRP ST(1), ST(0)", {0xDE, 0xE1}, -1, {bits(1.0), bits(5.0)}, {bits(-4.0)}, top7},
    {"FSUBP ST(1), ST(0)", {0xDE, 0xE9}, -1, {bits(1.0), bits(5.0)}, {bits(4.0)}, top7},
    {"FDIVP by zero", {0xDE, 0xF9}, -1, {0, bits(1.0)}, {0x7FF0000000000000}, top7 | 0x0004},
    {"FADDP ST(0), ST(0) empties the register", {0xDE, 0xC0}, -1, {bits(1.5), bits(2.0)}, {bits(2.0)}, top7},
    {"FADD marks an empty ST(0)", {0xD8, 0xC1}, -1, {bits(1.0), bits(2.0)}, {bits(3.0), bits(2.0)}, top6},
    {"FSQRT at PC 00", {0xD9, 0xFA}, -1, {bits(2.0)}, {0x3FF6A09E60000000}, top7, {}, {}, cw_single},
    {"FSQRT of -1", {0xD9, 0xFA}, -1, {bits(-1.0)}, {default_nan}, top7},

    // Which NaN: the first operand's, quietened, and at PC 00 its low 29 bits cleared.
    {"FADD m64 takes the memory NaN", {0xDC}, 0, {nan_a}, {nan_b}, top7, le(nan_b, 8)},
    {"FSUB m64 takes ST(0)'s NaN", {0xDC}, 4, {nan_a}, {nan_a}, top7, le(nan_b, 8)},
    {"FADD m64 quietens a signalling NaN", {0xDC}, 0, {bits(1.0)}, {0x7FF8123456789ABC}, top7, le(0x7FF0123456789ABC, 8)},
    {"FADD m64 at PC 00 narrows the NaN", {0xDC}, 0, {bits(1.0)}, {0x7FF8123440000000}, top7, le(0x7FF8123456789ABC, 8),
     {}, cw_single},
    {"FADD ST(0), ST(1) takes ST(0)'s", {0xD8, 0xC1}, -1, {nan_a, nan_b}, {nan_a, nan_b}, top6},
    {"FADD ST(1), ST(0) takes ST(1)'s", {0xDC, 0xC1}, -1, {nan_a, nan_b}, {nan_a, nan_b}, top6},
    {"FMUL ST(1), ST(0) takes ST(1)'s", {0xDC, 0xC9}, -1, {nan_b, nan_a}, {nan_b, nan_a}, top6},
    {"FDIVP takes ST(1)'s", {0xDE, 0xF9}, -1, {nan_a, nan_b}, {nan_b}, top7},
    {"FDIVRP takes ST(0)'s", {0xDE, 0xF1}, -1, {nan_a, nan_b}, {nan_a}, top7},

    // Comparisons.
    {"FCOM m64 equal keeps C1", {0xDC}, 2, {bits(1.5)}, {bits(1.5)}, top7 | 0x4200, le(bits(1.5), 8), {}, 0x037F, 0x0200},
    {"FCOM m32 of a NaN", {0xD8}, 2, {bits(1.5)}, {bits(1.5)}, top7 | 0x4500, le(0x7FC00000, 4)},
    {"FICOM m16 -32768", {0xDE}, 2, {bits(-32768.0)}, {bits(-32768.0)}, top7 | 0x4000, le(0x8000, 2)},
    {"FICOMP m32 less", {0xDA}, 3, {bits(1.0), bits(9.0)}, {bits(9.0)}, top7 | 0x0100, le(5, 4)},
    {"FCOMP ST(1) marks the new ST(0)", {0xD8, 0xD9}, -1, {bits(1.0), bits(2.0)}, {bits(2.0)}, top7 | 0x0100},
    {"FCOM ST(0) of -0 with itself", {0xD8, 0xD0}, -1, {0x8000000000000000}, {0x8000000000000000}, top7 | 0x4000},
    {"FCOMPP", {0xDE, 0xD9}, -1, {bits(1.0), bits(2.0)}, {}, 0x0100},
    {"FUCOMPP of a NaN", {0xDA, 0xE9}, -1, {nan_a, bits(1.0)}, {}, 0x4500},
    {"FUCOM ST(1) greater", {0xDD, 0xE1}, -1, {bits(3.0), bits(2.0)}, {bits(3.0), bits(2.0)}, top6, {}, {}, 0x037F, 0x4500},
    {"FUCOMP ST(1) equal", {0xDD, 0xE9}, -1, {bits(2.0), bits(2.0)}, {bits(2.0)}, top7 | 0x4000},
    {"FTST less", {0xD9, 0xE4}, -1, {bits(-2.5)}, {bits(-2.5)}, top7 | 0x0100},
    {"FTST of a subnormal", {0xD9, 0xE4}, -1, {1}, {1}, top7},
    {"FCOMI less", {0xDB, 0xF1}, -1, {bits(1.0), bits(2.0)}, {bits(1.0), bits(2.0)}, top6, {}, {}, 0x037F, 0, -1, 0x01, 0xD5},
    {"FUCOMI of a NaN", {0xDB, 0xE9}, -1, {nan_a, bits(2.0)}, {nan_a, bits(2.0)}, top6, {}, {}, 0x037F, 0, -1, 0x45, 0x80},
    {"FCOMIP equal", {0xDF, 0xF1}, -1, {bits(2.0), bits(2.0)}, {bits(2.0)}, top7, {}, {}, 0x037F, 0, -1, 0x40},
    {"FUCOMIP ST(0) pops", {0xDF, 0xE8}, -1, {bits(2.0), bits(5.0)}, {bits(5.0)}, top7, {}, {}, 0x037F, 0, -1, 0x40},
    {"FCMOVU after an unordered compare", {0xDA, 0xD9}, -1, {bits(1.0), bits(2.0)}, {bits(2.0), bits(2.0)}, top6, {}, {},
     0x037F, 0, -1, 0xFF, 0x04},
    {"FCMOVNU after an unordered compare", {0xDB, 0xD9}, -1, {bits(1.0), bits(2.0)}, {bits(1.0), bits(2.0)}, top6, {}, {},
     0x037F, 0, -1, 0xFF, 0x04},
    {"FCMOVBE on ZF", {0xDA, 0xD1}, -1, {bits(1.0), bits(2.0)}, {bits(2.0), bits(2.0)}, top6, {}, {}, 0x037F, 0, -1, 0xFF, 0x40},
    {"FCMOVNBE on ZF", {0xDB, 0xD1}, -1, {bits(1.0), bits(2.0)}, {bits(1.0), bits(2.0)}, top6, {}, {}, 0x037F, 0, -1, 0xFF, 0x40},

    // Register operations and control.
    {"FXCH ST(1)", {0xD9, 0xC9}, -1, {bits(1.0), bits(2.0)}, {bits(2.0), bits(1.0)}, top6 | 0x0200, {}, {}, 0x037F, 0x0200},
    {"FCHS of +0 clears C1", {0xD9, 0xE0}, -1, {0}, {0x8000000000000000}, top7 | 0x4000, {}, {}, 0x037F, 0x4200},
    {"FCHS of a NaN", {0xD9, 0xE0}, -1, {0x7FF0000000000001}, {0xFFF0000000000001}, top7},
    {"FABS of -inf", {0xD9, 0xE1}, -1, {0xFFF0000000000000}, {0x7FF0000000000000}, top7},
    {"FXAM of 1.0", {0xD9, 0xE5}, -1, {bits(1.0)}, {bits(1.0)}, top7 | 0x0400, {}, {}, 0x037F, 0x4200},
    {"FXAM of -inf", {0xD9, 0xE5}, -1, {0xFFF0000000000000}, {0xFFF0000000000000}, top7 | 0x0700},
    {"FXAM of a NaN", {0xD9, 0xE5}, -1, {nan_a}, {nan_a}, top7 | 0x0100},
    {"FXAM of -0", {0xD9, 0xE5}, -1, {0x8000000000000000}, {0x8000000000000000}, top7 | 0x4200},
    {"FXAM of a subnormal", {0xD9, 0xE5}, -1, {1}, {1}, top7 | 0x4400},
    {"FXAM of an empty -1.0", {0xD9, 0xE5}, -1, {bits(-1.0), bits(1.0)}, {bits(-1.0), bits(1.0)}, top6 | 0x4300, {}, {},
     0x037F, 0, 0x80, 0xFF, 0, 0x80},
    {"FFREE ST(1)", {0xDD, 0xC1}, -1, {bits(1.0), bits(2.0)}, {bits(1.0), bits(2.0)}, top6, {}, {}, 0x037F, 0, 0x40},
    {"FINCSTP", {0xD9, 0xF7}, -1, {bits(1.0), bits(2.0)}, {bits(2.0)}, top7, {}, {}, 0x037F, 0, 0xC0},
    {"FNOP", {0xD9, 0xD0}, -1, {bits(1.0)}, {bits(1.0)}, top7 | 0x0200, {}, {}, 0x037F, 0x0200},
    {"FNCLEX", {0xDB, 0xE2}, -1, {}, {}, 0x0100, {}, {}, 0x037F, 0x81FF},
    {"FNINIT", {0xDB, 0xE3}, -1, {bits(1.0)}, {}, 0, {}, {}, cw_zero, 0x4100},
    {"FNSTCW", {0xD9}, 7, {}, {}, 0, {}, {0x7F, 0x0F}, cw_zero},
    {"FNSTSW m16 after one push", {0xDD}, 7, {bits(1.0)}, {bits(1.0)}, top7 | 0x4000, {}, {0x00, 0x78}, 0x037F, 0x4000},
    {"F2XM1 through the core", {0xD9, 0xF0}, -1, {0}, {0}, top7},
    {"FYL2X through the core", {0xD9, 0xF1}, -1, {bits(8.0), bits(2.0)}, {bits(6.0)}, top7 | 0x0020},
};

// Rows run in table order on the same block_cpu_t, so a new row has to state its starting stack,
// status and control word where they differ from the defaults, and must not count on what an
// earlier row left behind.
TEST(x87_handlers, the_table_in_every_block)
{
    for_each_block([](block_cpu_t& b) {
        for (const x87_row_t& row : rows)
            run_x87_row(b, row);
    });
}

// Addressing forms reach the same operand: SIB, disp8, a BP base through SS
// and segment overrides.
TEST(x87_handlers, addressing_forms_and_overrides)
{
    for_each_block([](block_cpu_t& b) {
        i386_t& cpu = b.cpu();
        // -6.25 is exact in a double, so the load cannot round, and a wrong address is unlikely to
        // yield the same 64 bits. Each form below has to resolve to 0x2010, where the value is
        // stored.
        const uint64_t value = bits(-6.25);
        std::memcpy(b.at(0x2010), &value, 8);
        std::vector<std::vector<uint8_t>> forms;
        if (b.addr_bits == 32) {
            // The registers are chosen so that the forms meet at one address: EAX + EBX * 4 + 8 is
            // 0x2000 + 8 + 8, and EBP + 8 is 0x2008 + 8, both 0x2010. Changing one register means
            // recomputing the displacements of the forms that use it.
            cpu.regs[EAX] = 0x2000;
            cpu.regs[EBX] = 2;
            cpu.regs[EBP] = 0x2008;
            // In order: SIB with a scaled index, an EBP base with disp8, a SIB with neither base
            // nor index and a disp32, then EAX + 10h under an ES override and under ES followed by
            // FS. In the last form both prefixes are in the same group, and the later one decides
            // the segment.
            forms = {{0xDD, 0x44, 0x98, 0x08}, {0xDD, 0x45, 0x08}, {0xDD, 0x04, 0x25, 0x10, 0x20, 0, 0},
                     {0x26, 0xDD, 0x80, 0x10, 0, 0, 0}, {0x26, 0x64, 0xDD, 0x80, 0x10, 0, 0, 0}};
        } else {
            // The 16-bit encodings combine registers differently, so they need their own values:
            // BX + SI + 8 is 0x2000 + 8 + 8, BP + 8 is 0x2008 + 8, and BX + 10h is 0x2010 again.
            cpu.regs[EBX] = 0x2000;
            cpu.regs[ESI] = 0x0008;
            cpu.regs[EBP] = 0x2008;
            // The third form spells its displacement as a disp16 and the last as a disp8, so both
            // displacement sizes are decoded with BX as the base. ModRM 46h is the BP form, whose
            // default segment is SS rather than DS.
            forms = {{0xDD, 0x40, 0x08}, {0xDD, 0x46, 0x08}, {0xDD, 0x87, 0x10, 0x00}, {0x26, 0x64, 0xDD, 0x47, 0x10}};
        }
        for (const std::vector<uint8_t>& form : forms) {
            // This matches just the forms with 26h followed by 64h. The form with a lone ES
            // override has its opcode in the second byte, so it still runs in the flat blocks.
            if (b.flat && (form[0] == 0x26 || form[0] == 0x64) && form[1] == 0x64)
                continue;  // flat FS forms end the run as unsupported
            // The stack is emptied before each form, so the load always lands in slot 7. Without
            // this the second form would push into slot 6 and the checks below would read the
            // result of the first.
            load_stack(cpu, {});
            ASSERT_EQ(b.run(form), 0u);
            EXPECT_EQ(cpu.fpu_top, 7);
            EXPECT_EQ(bits(cpu.fpu_st[7]), value) << std::hex << unsigned(form[1]);
        }
    });
}

TEST(x87_handlers, fnstsw_ax_and_the_next_instruction_sees_fldcw)
{
    for_each_block([](block_cpu_t& b) {
        i386_t& cpu = b.cpu();
        // The upper half of EAX is filled with a pattern because FNSTSW AX writes 16 bits. With
        // one value on the stack TOP is 7, so AX becomes 0x3800 and DEADh must survive above it.
        cpu.regs[EAX] = 0xDEAD0000;
        load_stack(cpu, {bits(1.0)});
        ASSERT_EQ(b.run({0xDF, 0xE0}), 0u);
        EXPECT_EQ(cpu.regs[EAX], 0xDEAD3800u);

        // FLDCW toward -inf, then FISTP m32 of 2.5 in the same run.
        b.write(0x2100, {0x7F, 0x07});
        // -2.5 separates the two rounding modes: to nearest it becomes -2, stored as 0xFFFFFFFE,
        // and toward minus infinity -3, stored as 0xFFFFFFFD. The second result can appear only if
        // FISTP already works under the control word that FLDCW has just loaded.
        load_stack(cpu, {bits(-2.5)});
        // Both instructions go into one run, with a count of 2, so no return to the test lies
        // between them. Splitting the run would hide a handler that takes up a new rounding mode
        // only when the block is entered again.
        ASSERT_EQ(b.run(block_cpu_t::join({{0xD9}, b.memory_operand(5, 0x2100), b.prefix(), {0xDB}, b.memory_operand(3, 0x2000)}), 2),
                  0u);
        EXPECT_EQ(cpu.fpu_cw, 0x077F);
        EXPECT_EQ(b.read32(0x2000), 0xFFFFFFFDu);
    });
}

// 1,713 valid tokens are built in every block; the other 335 stay #UD with
// nothing changed.
TEST(x87_handlers, census_and_invalid_tokens)
{
    // The argument is an empty tag object: only its type matters, as it selects which block's
    // token map is read. The map is inspected without running any code, so this part finds a
    // missing handler even for instructions that the table does not execute.
    auto count = []<class B>(B) {
        const token_map_t& map = block_token_map<B>();
        unsigned built = 0, invalid = 0;
        for (unsigned opcode = 0xD8; opcode <= 0xDF; opcode++)
            for (unsigned modrm = 0; modrm < 256; modrm++) {
                // A token keeps the opcode in its low byte and ModRM in its high byte, so D8 C1
                // becomes 0xC1D8. Eight opcodes with 256 ModRM values make 2048 tokens, the sum of
                // the two totals checked below.
                const uint16_t token = uint16_t(opcode | modrm << 8);
                if (token_is_invalid(token))
                    invalid++;
                else
                    built += map.entries[token] != nullptr;
            }
        EXPECT_EQ(built, 1713u);
        EXPECT_EQ(invalid, 335u);
    };
    count(block_a{});
    count(block_b{});
    count(block_c{});
    count(block_d{});
    count(block_e{});
    count(block_f{});

    // Four samples stand for the invalid tokens at run time: DB E0 and DF C0 are register forms,
    // D9 08 and DD 28 memory forms. The memory forms matter because they must be refused by their
    // reg field and not taken for a load or store.
    for_each_block([](block_cpu_t& b) {
        i386_t& cpu = b.cpu();
        for (std::vector<uint8_t> code : {std::vector<uint8_t>{0xDB, 0xE0}, {0xDF, 0xC0}, {0xD9, 0x08}, {0xDD, 0x28}}) {
            load_stack(cpu, {bits(1.0)});
            // Setting C0 beforehand gives the status word a value that a stray clear would change.
            // A status word of zero could not show that.
            cpu.fpu_sw = 0x0100;
            // A result of 1 reports that the run ended in a fault, where the successful runs above
            // return 0.
            ASSERT_EQ(b.run(code), 1u);
            // Just the low byte is the vector number, and 6 is #UD. The mask keeps the check
            // independent of whatever else the field carries.
            EXPECT_EQ(cpu.pending_vector & 0xFF, 6u);
            // The fault is taken back by hand, since the next sample runs on the same CPU and must
            // start with nothing pending.
            cpu.pending_vector = cpu.pending_error = 0;
            // #UD is a fault, so EIP has to stay on the first byte of the instruction instead of
            // moving past it. TOP and the status word are compared for the same reason: a refused
            // instruction may not push, pop or touch the condition bits.
            EXPECT_EQ(cpu.eip, block_cpu_t::code_address);
            EXPECT_EQ(cpu.fpu_top, 7);
            EXPECT_EQ(cpu.fpu_sw, 0x0100);
        }
    });
}

} // namespace
} // namespace i386::testing
