/*
 * Computes the logarithm and power tables that let the engines multiply by adding attenuations.
 */
#include "audio/fm/fm_tables.h"

#include <cmath>
#include <numbers>

namespace vorn {

table256_t build_sine_table() {
    table256_t table{};
    for (int i = 0; i < 256; i++) {
        // The half-step offset keeps the sine above zero, so entry 0 is a finite 2137.
        double value = std::sin((2 * i + 1) * std::numbers::pi / 1024);
        table[i] = static_cast<uint16_t>(std::lround(-std::log2(value) * 256));
    }
    return table;
}

table256_t build_exponent_table() {
    table256_t table{};
    for (int i = 0; i < 256; i++)
        table[i] = static_cast<uint16_t>(std::lround(1024 * std::exp2((255 - i) / 256.0)) * 4);
    return table;
}

} // namespace vorn
