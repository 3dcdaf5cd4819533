#pragma once

// The instructions that rebuild a file from the bytes of other files. Each
// operation copies a run of L bytes to the output position p, which grows
// by L: either from earlier output (distance V + 1 back, byte by byte, so a
// run longer than its distance repeats) or from the source bytes at a
// cursor that the operation first moves (bit 0 of V backward, V >> 1 the
// step, wrapped modulo the source length) and that stays at the run's
// start. The first byte gives the operation's length; the operation is one
// big-endian bit string, f the kind (1 a source copy), L - 1 stored:
//
//   00-7F  1 byte   0 V(7)                  always an output copy of 1
//   80-BF  2 bytes  10 f L(3) V(10)
//   C0-DF  3 bytes  110 f L(6) V(14)
//   E0-EF  4 bytes  1110 f L(6) V(21)
//   F0-FF  5 bytes  1111 f L(14) V(21)

#include <cstdint>
#include <vector>

#include "lib/safe_buffer.h"

// Runs every instruction into `output`, which the caller sized and zeroed.
// Throws zul::safe_buffer_error_t for a cut operation or a source run past
// the source bytes, and zul::string_exception_t "Bad reconstitution data."
// for an output copy that reaches before the output or a run past its end.
void apply_reconstruction(std::vector<uint8_t>& output, const zul::safe_buffer_t& instructions,
                          const zul::safe_buffer_t& source);
