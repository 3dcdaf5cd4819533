/*
 * Ties each built-in font's metrics and glyph bits to the face name, heights and weights it
 * serves. The arrays are only declared here and defined elsewhere; the table holds pointers to
 * them and copies nothing.
 */
#include "windows/gdi/builtin_fonts.h"

namespace windows {

// The generated data, one file per source family.
extern const uint32_t builtin_font_metrics_0[];
// Belongs to the metrics array of the same number: the offsets in its glyph records count into
// these bytes, so a mismatched pair would draw wrong shapes.
extern const uint8_t builtin_font_bits_0[];
// The extern is required, as a const array at namespace scope would otherwise have internal
// linkage.
extern const uint32_t builtin_font_metrics_1[];
extern const uint8_t builtin_font_bits_1[];
extern const uint32_t builtin_font_metrics_2[];
extern const uint8_t builtin_font_bits_2[];
extern const uint32_t builtin_font_metrics_3[];
extern const uint8_t builtin_font_bits_3[];
extern const uint32_t builtin_font_metrics_4[];
extern const uint8_t builtin_font_bits_4[];
extern const uint32_t builtin_font_metrics_5[];
extern const uint8_t builtin_font_bits_5[];
extern const uint32_t builtin_font_metrics_6[];
extern const uint8_t builtin_font_bits_6[];
extern const uint32_t builtin_font_metrics_7[];
extern const uint8_t builtin_font_bits_7[];
extern const uint32_t builtin_font_metrics_8[];
extern const uint8_t builtin_font_bits_8[];
extern const uint32_t builtin_font_metrics_9[];
extern const uint8_t builtin_font_bits_9[];
extern const uint32_t builtin_font_metrics_10[];
extern const uint8_t builtin_font_bits_10[];
extern const uint32_t builtin_font_metrics_11[];
extern const uint8_t builtin_font_bits_11[];
extern const uint32_t builtin_font_metrics_12[];
extern const uint8_t builtin_font_bits_12[];
extern const uint32_t builtin_font_metrics_13[];
extern const uint8_t builtin_font_bits_13[];

// Columns are lowest and highest height, lowest and highest weight, face, metrics, bits. Weights
// split at 550/551, so a regular and a bold row of one face leave no gap: height 14 at weight 700
// fits row 4, at weight 400 row 3. The order of the rows counts in scoring. The last row has a
// null face and null data, so a loop over the fonts must stop before using it.
const font_description_t builtin_fonts[15] = {
    {0, 28, 0, 999, u"System", builtin_font_metrics_0, builtin_font_bits_0},
    {0, 26, 0, 550, u"FixedSys", builtin_font_metrics_1, builtin_font_bits_1},
    {0, 15, 0, 550, u"Courier", builtin_font_metrics_2, builtin_font_bits_2},
    {0, 15, 0, 550, u"MS Sans Serif", builtin_font_metrics_3, builtin_font_bits_3},
    {0, 15, 551, 999, u"MS Sans Serif", builtin_font_metrics_4, builtin_font_bits_4},
    {16, 19, 0, 550, u"MS Sans Serif", builtin_font_metrics_5, builtin_font_bits_5},
    {13, 13, 0, 550, u"Tahoma", builtin_font_metrics_6, builtin_font_bits_6},
    {13, 13, 551, 999, u"Tahoma", builtin_font_metrics_7, builtin_font_bits_7},
    {13, 13, 0, 550, u"MS Shell Dlg", builtin_font_metrics_8, builtin_font_bits_8},
    {15, 15, 551, 999, u"Times Roman", builtin_font_metrics_9, builtin_font_bits_9},
    {14, 14, 0, 550, u"Times New Roman", builtin_font_metrics_10, builtin_font_bits_10},
    {12, 12, 551, 999, u"Arial", builtin_font_metrics_11, builtin_font_bits_11},
    {16, 16, 551, 999, u"Arial", builtin_font_metrics_12, builtin_font_bits_12},
    {24, 24, 0, 550, u"Arial", builtin_font_metrics_13, builtin_font_bits_13},
    {0, 0, 0, 0, nullptr, nullptr, nullptr},
};

} // namespace windows
