// Guest instructions per second of the run core (the instruction counter's
// growth), on register, stack, prefixed and memory loops in blocks A, D and
// E, and on MMX and bit-test loops in A and E.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "cpu/i386.h"
#include "tests/cpu/test_machine.h"

namespace {

using i386::i386_t;
using i386::testing::cpu_ptr_t;

class machine_t : public i386::i386_interface_t {
public:
    i386::i386_memory_interface_t* create_memory_interface(uint64_t size) override
    {
        return new i386::testing::committed_space_t(size);
    }
};

enum block_t { block_a, block_d, block_e };

// The loop's code at 10100h, the stack in the same RAM, ESI counting down
// from far away so the budget ends every run.
cpu_ptr_t make_cpu(block_t block, const std::vector<uint8_t>& code)
{
    static machine_t machine;
    cpu_ptr_t cpu(i386_t::create(&machine, 16u << 20, block == block_e));
    uint8_t* memory = block == block_e ? cpu->guest_space() : cpu->ram;
    std::copy(code.begin(), code.end(), memory + 0x10100);
    // The x87 loops' operands, at 20000h (A, E) and 8000h (D): 1.5, 0.25
    // and the truncating control word at +22h.
    for (uint32_t data : {0x20000u, 0x8000u}) {
        i386::store_host<32>(memory + data + 4, 0x3FF80000);
        i386::store_host<32>(memory + data + 12, 0x3FD00000);
        i386::store_host<16>(memory + data + 0x22, 0x0F7F);
    }
    if (block == block_a) {
        cpu->cr[0] |= 1;
        cpu->seg[i386::CS].load_descriptor(0x08, 0x0000FFFF, 0x00CF9A00);
        cpu->seg[i386::SS].load_descriptor(0x10, 0x0000FFFF, 0x00CF9200);
        cpu->eip = 0x10100;
    } else if (block == block_d) {
        cpu->seg[i386::CS].load_real(0x1000);
        cpu->seg[i386::SS].load_real(0x2000);
        cpu->eip = 0x100;
    } else {
        cpu->eip = 0x10100;
    }
    cpu->regs[i386::ESP] = block == block_d ? 0x8000 : 0x28000;
    cpu->regs[i386::ESI] = 0x7FFFFFFF;
    cpu->regs[i386::EBX] = 3;
    cpu->regs[i386::EDI] = 0x8100;  // the memory loops' operand
    cpu->select_handler_table();
    return cpu;
}

void run_loop(benchmark::State& state, block_t block, const std::vector<uint8_t>& code)
{
    auto cpu = make_cpu(block, code);
    const uint64_t before = cpu->instruction_count;
    for (auto _ : state) {
        if (block == block_e)
            cpu->execute_inner<4>(1'000'000);
        else
            cpu->execute_inner<0>(1'000'000);
    }
    state.counters["instructions/s"] =
        benchmark::Counter(double(cpu->instruction_count - before), benchmark::Counter::kIsRate);
}

// Each loop ends in a JMP back, for the 16-bit counter's wrap.
// ADD EAX, EBX; SUB ECX, EDX; CMP EAX, ECX; DEC ESI; JNZ back.
const std::vector<uint8_t> register_loop = {0x01, 0xD8, 0x29, 0xD1, 0x39, 0xC8, 0x4E, 0x75, 0xF7, 0xEB, 0xF5};
// PUSH EAX; POP EBX; DEC ESI; JNZ back.
const std::vector<uint8_t> stack_loop = {0x50, 0x5B, 0x4E, 0x75, 0xFB, 0xEB, 0xF9};
// 66h ADD; 2Eh SUB; F3h DEC; JNZ back.
const std::vector<uint8_t> prefixed_loop = {0x66, 0x01, 0xD8, 0x2E, 0x29, 0xD1, 0xF3, 0x4E, 0x75, 0xF6, 0xEB, 0xF4};
// SHL EAX, 3; MUL EBX; DIV EBX (the quotient always fits); RCL EDX, 1;
// DEC ESI; JNZ back.
const std::vector<uint8_t> shift_mul_div_loop = {0xC1, 0xE0, 0x03, 0xF7, 0xE3, 0xF7, 0xF3, 0xD1,
                                                 0xD2, 0x4E, 0x75, 0xF4, 0xEB, 0xF2};
// ADD [m], eAX; ADC [m], eBX; XOR [m], eCX; CMP eDX, [m]; DEC; JNZ back:
// [20000h] with 32-bit addresses, [0200h] with 16-bit ones.
const std::vector<uint8_t> alu_memory_loop = {0x01, 0x05, 0x00, 0x00, 0x02, 0x00, 0x11, 0x1D, 0x00, 0x00,
                                              0x02, 0x00, 0x31, 0x0D, 0x00, 0x00, 0x02, 0x00, 0x3B, 0x15,
                                              0x00, 0x00, 0x02, 0x00, 0x4E, 0x75, 0xE5, 0xEB, 0xE3};
const std::vector<uint8_t> alu_memory_loop_16 = {0x01, 0x06, 0x00, 0x02, 0x11, 0x1E, 0x00, 0x02, 0x31, 0x0E, 0x00,
                                                 0x02, 0x3B, 0x16, 0x00, 0x02, 0x4E, 0x75, 0xED, 0xEB, 0xEB};

// MOV [EDI], EAX; MOV ECX, [EDI]; DEC ESI; JNZ back ([DI] with 16-bit
// addresses).
const std::vector<uint8_t> mov_memory_loop = {0x89, 0x07, 0x8B, 0x0F, 0x4E, 0x75, 0xF9, 0xEB, 0xF7};
const std::vector<uint8_t> mov_memory_loop16 = {0x89, 0x05, 0x8B, 0x0D, 0x4E, 0x75, 0xF9, 0xEB, 0xF7};
// XCHG [EDI], EAX; DEC ESI; JNZ back.
const std::vector<uint8_t> xchg_memory_loop = {0x87, 0x07, 0x4E, 0x75, 0xFB, 0xEB, 0xF9};
const std::vector<uint8_t> xchg_memory_loop16 = {0x87, 0x05, 0x4E, 0x75, 0xFB, 0xEB, 0xF9};
// Over 4 KiB at 12000h, storing 4 KiB above: MOVQ MM0, [ESI]; PADDW MM0, MM1;
// PMADDWD MM0, MM2; PACKUSWB MM0, MM0; MOVQ [ESI+1000h], MM0; LEA ESI,
// [ESI+8]; DEC ECX; JNZ back; then ECX and ESI start again.
const std::vector<uint8_t> mmx_loop = {
    0xB9, 0x00, 0x02, 0x00, 0x00, 0xBE, 0x00, 0x20, 0x01, 0x00, 0x0F, 0x6F, 0x06, 0x0F, 0xFD, 0xC1, 0x0F, 0xF5, 0xC2,
    0x0F, 0x67, 0xC0, 0x0F, 0x7F, 0x86, 0x00, 0x10, 0x00, 0x00, 0x8D, 0x76, 0x08, 0x49, 0x75, 0xE7, 0xEB, 0xDB};
// BT EAX, ECX; SETC DL; BTS EBX, ECX; SETNZ AL; INC ECX; DEC ESI; JNZ back.
const std::vector<uint8_t> bit_loop = {0x0F, 0xA3, 0xC8, 0x0F, 0x92, 0xC2, 0x0F, 0xAB, 0xCB,
                                       0x0F, 0x95, 0xC0, 0x41, 0x4E, 0x75, 0xF0, 0xEB, 0xEE};
// FADD ST0, ST1; FMUL ST0, ST2; DEC ESI; JNZ back.
const std::vector<uint8_t> fpu_register_loop = {0xD8, 0xC1, 0xD8, 0xCA, 0x4E, 0x75, 0xF9, 0xEB, 0xF7};
// FLD m64; FADD m64; FSTP m64; DEC ESI; JNZ back (32-bit and 16-bit addresses).
const std::vector<uint8_t> fpu_memory_loop = {0xDD, 0x05, 0x00, 0x00, 0x02, 0x00, 0xDC, 0x05, 0x08, 0x00, 0x02, 0x00,
                                              0xDD, 0x1D, 0x10, 0x00, 0x02, 0x00, 0x4E, 0x75, 0xEB, 0xEB, 0xE9};
const std::vector<uint8_t> fpu_memory_loop16 = {0xDD, 0x06, 0x00, 0x80, 0xDC, 0x06, 0x08, 0x80, 0xDD,
                                                0x1E, 0x10, 0x80, 0x4E, 0x75, 0xF1, 0xEB, 0xEF};
// The compilers' float-to-integer idiom with the truncating control word
// ready in memory: FLD m64; FNSTCW; FLDCW; FISTP m32; FLDCW.
const std::vector<uint8_t> fpu_truncate_loop = {
    0xDD, 0x05, 0x00, 0x00, 0x02, 0x00, 0xD9, 0x3D, 0x20, 0x00, 0x02, 0x00, 0xD9, 0x2D, 0x22, 0x00, 0x02, 0x00,
    0xDB, 0x1D, 0x30, 0x00, 0x02, 0x00, 0xD9, 0x2D, 0x20, 0x00, 0x02, 0x00, 0x4E, 0x75, 0xDF, 0xEB, 0xDD};
// FNSAVE; FRSTOR; DEC ESI; JNZ back.
const std::vector<uint8_t> fpu_save_loop = {0xDD, 0x35, 0x00, 0x01, 0x02, 0x00, 0xDD, 0x25, 0x00,
                                            0x01, 0x02, 0x00, 0x4E, 0x75, 0xF1, 0xEB, 0xEF};

// CALL to a RET; DEC ESI; JNZ back.
const std::vector<uint8_t> call_ret_loop = {0xE8, 0x05, 0x00, 0x00, 0x00, 0x4E, 0x75, 0xF8, 0xEB, 0xF6, 0xC3};
const std::vector<uint8_t> call_ret_loop16 = {0xE8, 0x05, 0x00, 0x4E, 0x75, 0xFA, 0xEB, 0xF8, 0xC3};
// REP MOVSD of 4 KiB, again and again.
const std::vector<uint8_t> rep_movsd_loop = {0xB9, 0x00, 0x04, 0x00, 0x00, 0xBE, 0x00, 0x00, 0x03, 0x00,
                                             0xBF, 0x00, 0x00, 0x04, 0x00, 0xF3, 0xA5, 0xEB, 0xED};
const std::vector<uint8_t> rep_movsd_loop16 = {0x66, 0xB9, 0x00, 0x04, 0x00, 0x00, 0xBE, 0x00, 0x30,
                                               0xBF, 0x00, 0x50, 0x66, 0xF3, 0xA5, 0xEB, 0xEF};

BENCHMARK_CAPTURE(run_loop, register_a, block_a, register_loop);
BENCHMARK_CAPTURE(run_loop, register_d, block_d, register_loop);
BENCHMARK_CAPTURE(run_loop, register_e, block_e, register_loop);
BENCHMARK_CAPTURE(run_loop, stack_a, block_a, stack_loop);
BENCHMARK_CAPTURE(run_loop, stack_d, block_d, stack_loop);
BENCHMARK_CAPTURE(run_loop, stack_e, block_e, stack_loop);
BENCHMARK_CAPTURE(run_loop, prefixed_a, block_a, prefixed_loop);
BENCHMARK_CAPTURE(run_loop, prefixed_d, block_d, prefixed_loop);
BENCHMARK_CAPTURE(run_loop, prefixed_e, block_e, prefixed_loop);
BENCHMARK_CAPTURE(run_loop, mov_memory_a, block_a, mov_memory_loop);
BENCHMARK_CAPTURE(run_loop, mov_memory_d, block_d, mov_memory_loop16);
BENCHMARK_CAPTURE(run_loop, mov_memory_e, block_e, mov_memory_loop);
BENCHMARK_CAPTURE(run_loop, xchg_memory_a, block_a, xchg_memory_loop);
BENCHMARK_CAPTURE(run_loop, xchg_memory_d, block_d, xchg_memory_loop16);
BENCHMARK_CAPTURE(run_loop, xchg_memory_e, block_e, xchg_memory_loop);
BENCHMARK_CAPTURE(run_loop, mmx_a, block_a, mmx_loop);
BENCHMARK_CAPTURE(run_loop, mmx_e, block_e, mmx_loop);
BENCHMARK_CAPTURE(run_loop, bit_a, block_a, bit_loop);
BENCHMARK_CAPTURE(run_loop, bit_e, block_e, bit_loop);
BENCHMARK_CAPTURE(run_loop, fpu_register_a, block_a, fpu_register_loop);
BENCHMARK_CAPTURE(run_loop, fpu_register_d, block_d, fpu_register_loop);
BENCHMARK_CAPTURE(run_loop, fpu_register_e, block_e, fpu_register_loop);
BENCHMARK_CAPTURE(run_loop, fpu_memory_a, block_a, fpu_memory_loop);
BENCHMARK_CAPTURE(run_loop, fpu_memory_d, block_d, fpu_memory_loop16);
BENCHMARK_CAPTURE(run_loop, fpu_memory_e, block_e, fpu_memory_loop);
BENCHMARK_CAPTURE(run_loop, fpu_truncate_a, block_a, fpu_truncate_loop);
BENCHMARK_CAPTURE(run_loop, fpu_truncate_e, block_e, fpu_truncate_loop);
BENCHMARK_CAPTURE(run_loop, fpu_save_a, block_a, fpu_save_loop);
BENCHMARK_CAPTURE(run_loop, fpu_save_e, block_e, fpu_save_loop);
BENCHMARK_CAPTURE(run_loop, shift_mul_div_a, block_a, shift_mul_div_loop);
BENCHMARK_CAPTURE(run_loop, shift_mul_div_d, block_d, shift_mul_div_loop);
BENCHMARK_CAPTURE(run_loop, shift_mul_div_e, block_e, shift_mul_div_loop);
BENCHMARK_CAPTURE(run_loop, alu_memory_a, block_a, alu_memory_loop);
BENCHMARK_CAPTURE(run_loop, alu_memory_d, block_d, alu_memory_loop_16);
BENCHMARK_CAPTURE(run_loop, alu_memory_e, block_e, alu_memory_loop);

} // namespace
BENCHMARK_CAPTURE(run_loop, call_ret_a, block_a, call_ret_loop);
BENCHMARK_CAPTURE(run_loop, call_ret_d, block_d, call_ret_loop16);
BENCHMARK_CAPTURE(run_loop, call_ret_e, block_e, call_ret_loop);
BENCHMARK_CAPTURE(run_loop, rep_movsd_d, block_d, rep_movsd_loop16);
BENCHMARK_CAPTURE(run_loop, rep_movsd_e, block_e, rep_movsd_loop);
