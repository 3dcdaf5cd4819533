// The flat-colour partners of both pixel types, called directly on
// primitives whose diffuse words are all equal: each draws what the
// generic function draws for its key, on either side of the fog start and
// for 1 to 7 workers. The members reach them only for equal words, so this
// checks every partner where the members' harness meets it by chance.

#include "tests/windows/directx/raster_harness.h"

#include "windows/directx/raster/line_frame.h"
#include "windows/directx/raster/raster16_keys.h"
#include "windows/directx/raster/raster32_keys.h"
#include "windows/directx/raster/triangle_frame.h"

#include <utility>

namespace windows_test {
namespace {

using namespace windows::win3d;

template <typename T, const auto& KEYS, size_t... I>
std::vector<std::pair<uint64_t, triangle_fn_t>> triangle_partners(std::index_sequence<I...>)
{
    return {{KEYS[I], &raster::draw_triangle_flat<T, KEYS[I]>}...};
}

template <typename T, const auto& KEYS, size_t... I>
std::vector<std::pair<uint64_t, line_fn_t>> line_partners(std::index_sequence<I...>)
{
    return {{KEYS[I], &raster::draw_line_flat<T, KEYS[I]>}...};
}

// Primitives whose vertices all carry vertex 1's diffuse word.
struct raster_partners : raster_harness_t {
    void SetUp() override
    {
        raster_harness_t::SetUp();
        reshape = [](harness_primitive_t& primitive) {
            for (tl_vertex_t& vertex : primitive.vertices)
                vertex.words[4] = primitive.vertices[0].words[4];
        };
    }
};

// Every 16-bit member but the flat fill, which has no Gouraud colour, and
// the unlisted fog-free target.
constexpr auto partner_keys16 = [] {
    std::array<uint64_t, raster16::triangle_keys.size()> keys{};
    size_t n = 0;
    for (uint64_t key : raster16::triangle_keys)
        if (key != raster16::flat_fill_key)
            keys[n++] = key;
    keys[n] = raster16::unlisted_fog_free_key;
    return keys;
}();

// Every 32-bit member and the unlisted fog-free target.
constexpr auto partner_keys32 = [] {
    std::array<uint64_t, raster32::triangle_keys.size() + 1> keys{};
    std::copy(raster32::triangle_keys.begin(), raster32::triangle_keys.end(), keys.begin());
    keys.back() = raster32::unlisted_fog_free_key;
    return keys;
}();

TEST_F(raster_partners, the_59_triangle_partners_of_16_bit_targets)
{
    static_assert(partner_keys16.size() == 59);
    for (const auto& [key, partner] :
         triangle_partners<unsigned short, partner_keys16>(std::make_index_sequence<partner_keys16.size()>()))
        check_key<unsigned short>(key, partner, 61, harness_primitives / 8);
    EXPECT_GT(changed, uint64_t(harness_primitives));
}

TEST_F(raster_partners, the_45_triangle_partners_of_32_bit_targets)
{
    static_assert(partner_keys32.size() == 45);
    for (const auto& [key, partner] :
         triangle_partners<unsigned int, partner_keys32>(std::make_index_sequence<partner_keys32.size()>()))
        check_key<unsigned int>(key, partner, 62, harness_primitives / 8);
    EXPECT_GT(changed, uint64_t(harness_primitives));
}

TEST_F(raster_partners, the_line_partners_of_both_targets)
{
    for (const auto& [key, partner] :
         line_partners<unsigned short, raster16::line_keys>(std::make_index_sequence<raster16::line_keys.size()>()))
        check_key<unsigned short>(key, partner, 63, harness_primitives / 8);
    for (const auto& [key, partner] :
         line_partners<unsigned int, raster32::line_keys>(std::make_index_sequence<raster32::line_keys.size()>()))
        check_key<unsigned int>(key, partner, 64, harness_primitives / 8);
    EXPECT_GT(changed, uint64_t(harness_primitives));
}

} // namespace
} // namespace windows_test
