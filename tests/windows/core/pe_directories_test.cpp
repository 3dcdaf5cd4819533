// Relocation blocks and export directories, applied to a mapped image of
// their own.

#include "tests/windows/core/pe_fixture.h"

#include "lib/exception.h"

namespace windows_test {
namespace {

using ::testing::HasSubstr;
using windows::module_t;
using windows::windows_process_t;

constexpr uint32_t image_base = 0x500000;
// 3000h is the 12288 in the expected error texts. The first page holds the tables of the exports
// test; relocation targets lie from 1000h on.
constexpr uint32_t image_size = 0x3000;

// The tests build a module by hand, so pe_relocate and pe_read_exports can be called alone on
// bytes the test chose, without a PE file.
struct pe_directories_test : pe_fixture_t {
    // A module over 3000h bytes at 500000h.
    module_t& make_image(bool flat = true)
    {
        // Each call replaces the fixture's process, so a reference from an earlier call belongs to
        // a process the fixture no longer holds. The local name hides the member, hence
        // this->process below.
        windows_process_t& process = make_process(flat);
        const windows_process_t::reservation_t reserved = process.reserve_virtual(image_size, image_base);
        windows::guest_block_t block(&environment(), this->process.handle());
        block.size = block.capacity = image_size;
        block.guest_address = reserved.address;
        block.host = reserved.host;
        auto made = std::make_unique<module_t>(dospath_t("D:\\made.dll"), std::move(block), 0, 0, 0, 0, 0);
        // The reference is taken before the pointer moves into the module map, which owns the
        // module from then on; the object itself stays where it is.
        module_t& module = *made;
        process.modules[image_base] = std::move(made);
        return module;
    }

    static void append16(std::vector<uint8_t>& bytes, uint16_t value)
    {
        bytes.push_back(uint8_t(value));
        bytes.push_back(uint8_t(value >> 8));
    }
    static void append32(std::vector<uint8_t>& bytes, uint32_t value)
    {
        append16(bytes, uint16_t(value));
        append16(bytes, uint16_t(value >> 16));
    }
    // Writes through the host pointer without a bounds check, so the caller keeps rva + 4 within
    // image_size. The copy by bytes allows an unaligned rva.
    static void poke32(module_t& module, uint32_t rva, uint32_t value) { std::memcpy(module.image.host + rva, &value, 4); }
    static uint32_t peek32(const module_t& module, uint32_t rva)
    {
        uint32_t value;
        std::memcpy(&value, module.image.host + rva, 4);
        return value;
    }
};

struct relocation_case_t {
    const char* what;
    // Passed straight to pe_relocate; it has no tie to where the module lies.
    uint32_t delta;
    // One block: its page, its SizeOfBlock (0: counted) and its entries.
    uint32_t page;
    uint32_t block_size;
    // The top four bits are the type and the low twelve the offset in the page: 3010h is type 3 at
    // offset 10h.
    std::vector<uint16_t> entries;
    // The value at page + 10h before and after; the error, if any.
    uint32_t before;
    uint32_t after;
    // Null means the block must apply. Otherwise this is a part of the error text, and before and
    // after are not compared.
    const char* error;
};

TEST_F(pe_directories_test, relocation_blocks)
{
    // SizeOfBlock 4 less the 8 header bytes wraps to 4294967292. The 16-bit types drop the carry:
    // FFFFh + 1234h leaves 1233h, and FFFFh + 1 leaves 0 with AAAAh untouched. A highadj entry
    // takes the next entry as its signed low half: 12340000h - 8000h + 10000h, plus 8000h to
    // round, is 12350000h, so 1235h; unsigned it would give 1236h. With no second entry the read
    // starts at 2 of 2 bytes. The target 2FF0h + Eh is 12286, and four bytes from there pass
    // 12288.
    const relocation_case_t cases[] = {
        {"SizeOfBlock 8", 0x1000, 0x1000, 8, {}, 0x11223344, 0x11223344, nullptr},
        {"SizeOfBlock 4", 0x1000, 0x1000, 4, {}, 0, 0, "Out of bounds subsetting size 4294967292 from offset 8/8"},
        {"absolute", 0x1000, 0x1000, 0, {0x0010}, 0x11223344, 0x11223344, nullptr},
        {"high", 0x12340000, 0x1000, 0, {0x1010}, 0x0000FFFF, 0x00001233, nullptr},
        {"low FFFFh plus 10001h", 0x10001, 0x1000, 0, {0x2010}, 0xAAAAFFFF, 0xAAAA0000, nullptr},
        {"highlow", 0x10001, 0x1000, 0, {0x3010}, 0xFFFFFFFF, 0x00010000, nullptr},
        // The low half 0 and a delta of 8000h round the high half up.
        {"highadj rounded", 0x8000, 0x1000, 0, {0x4010, 0x0000}, 0x00001234, 0x00001235, nullptr},
        {"highadj signed low half", 0x10000, 0x1000, 0, {0x4010, 0x8000}, 0x00001234, 0x00001235, nullptr},
        {"highadj at the block's end", 0x10000, 0x1000, 0, {0x4010}, 0, 0,
         "Out of bounds reading size 2 from offset 2/2"},
        {"type 5", 0x10000, 0x1000, 0, {0x5010}, 0, 0, "Unknown relocation type 5 encountered"},
        {"target past the image", 0x10000, 0x3000, 0, {0x3000}, 0, 0,
         "Out of bounds reading size 4 from offset 12288/12288"},
        {"target across the image end", 0x10000, 0x2FF0, 0, {0x300E}, 0, 0,
         "Out of bounds reading size 4 from offset 12286/12288"},
    };
    for (const relocation_case_t& c : cases) {
        for (bool flat : {true, false}) {
            // A new image for every try, so no value poked for an earlier row is left in it.
            module_t& module = make_image(flat);
            // Pages 3000h and 2FF0h have no room for the value: 2FF0h + 14h is 3004h. Both rows
            // expect an error, so the peek below is not reached for them either.
            if (c.page + 0x14 <= image_size)
                poke32(module, c.page + 0x10, c.before);
            std::vector<uint8_t> blocks;
            append32(blocks, c.page);
            // The size counts the 8 header bytes: one entry gives 10, two give 12.
            append32(blocks, c.block_size ? c.block_size : uint32_t(8 + 2 * c.entries.size()));
            for (uint16_t entry : c.entries)
                append16(blocks, entry);
            try {
                p().pe_relocate(module, c.delta, zul::safe_buffer_t(blocks.data(), blocks.size()));
                EXPECT_EQ(c.error, nullptr) << c.what;
                EXPECT_EQ(peek32(module, c.page + 0x10), c.after) << c.what << " flat " << flat;
            } catch (const zul::string_exception_t& error) {
                // This must end the test, as HasSubstr cannot take a null text.
                ASSERT_NE(c.error, nullptr) << c.what << ": " << error.what();
                EXPECT_THAT(error.what(), HasSubstr(c.error)) << c.what;
            }
        }
    }
}

TEST_F(pe_directories_test, several_blocks_follow_each_other)
{
    module_t& module = make_image();
    poke32(module, 0x1004, 0x100);
    poke32(module, 0x2008, 0x200);
    std::vector<uint8_t> blocks;
    // The second target changes only if the loader steps from the first block to the next by its
    // SizeOfBlock.
    for (const auto& [page, entry] : {std::pair<uint32_t, uint16_t>{0x1000, 0x3004}, {0x2000, 0x3008}}) {
        append32(blocks, page);
        // 8 header bytes and two entries of 2 bytes; the padding entry keeps the next header on a
        // 4-byte boundary.
        append32(blocks, 12);
        append16(blocks, entry);
        append16(blocks, 0);  // padding
    }
    p().pe_relocate(module, 0x10, zul::safe_buffer_t(blocks.data(), blocks.size()));
    EXPECT_EQ(peek32(module, 0x1004), 0x110u);
    EXPECT_EQ(peek32(module, 0x2008), 0x210u);
}

// An export directory at 100h whose arrays follow it.
struct export_directory_t {
    // The ordinal of functions[0]; functions[k] has ordinal base + k.
    uint32_t base;
    std::vector<uint32_t> functions;
    std::vector<const char*> names;
    // Indexes into functions, without the base added. There must be one for each name, since the
    // writer below walks both lists with one index.
    std::vector<uint16_t> name_ordinals;
};

TEST_F(pe_directories_test, exports_by_name_and_ordinal)
{
    // Lays the arrays out one after another from 200h, the strings last. For the first directory
    // below, three functions take 200h to 20Bh, two name pointers 20Ch to 213h and two ordinals
    // 214h to 217h, so "A" lands at 218h and "B" at 21Ah.
    const auto write = [](module_t& module, const export_directory_t& directory) {
        uint32_t at = 0x200;
        const uint32_t functions = at;
        // The cursor moves on first, and the value goes to where it stood before.
        for (uint32_t rva : directory.functions)
            poke32(module, (at += 4) - 4, rva);
        const uint32_t names = at;
        at += 4 * uint32_t(directory.names.size());
        const uint32_t ordinals = at;
        at += 2 * uint32_t(directory.names.size());
        for (size_t k = 0; k < directory.names.size(); ++k) {
            poke32(module, names + 4 * uint32_t(k), at);
            std::strcpy(reinterpret_cast<char*>(module.image.host + at), directory.names[k]);
            at += uint32_t(std::strlen(directory.names[k])) + 1;
            std::memcpy(module.image.host + ordinals + 2 * k, &directory.name_ordinals[k], 2);
        }
        // The order is that of the directory from offset 16 on: base, both counts, then the RVAs
        // of functions, names and name ordinals. With six fields of 4 bytes it ends at 40.
        const uint32_t fields[] = {directory.base, uint32_t(directory.functions.size()),
                                   uint32_t(directory.names.size()), functions, names, ordinals};
        std::memcpy(module.image.host + 0x100 + 16, fields, sizeof fields);
        return zul::safe_buffer_t(module.image.host + 0x100, 40);
    };

    // Base 1: A and B, and one function without a name.
    module_t& module = make_image();
    p().pe_read_exports(module, write(module, {1, {0x1000, 0x1010, 0x1020}, {"A", "B"}, {0, 1}}));
    EXPECT_EQ(module.find_export("A"), image_base + 0x1000);
    EXPECT_EQ(module.find_export("B"), image_base + 0x1010);
    EXPECT_EQ(module.find_ordinal(1), image_base + 0x1000);
    EXPECT_EQ(module.find_ordinal(2), image_base + 0x1010);
    EXPECT_EQ(module.find_ordinal(3), image_base + 0x1020);
    // The third function has an ordinal but no name, so it is absent here.
    EXPECT_EQ(module.exports.size(), 2u);

    // An empty slot exports nothing.
    module_t& gap = make_image();
    // The slots have ordinals 5, 6 and 7; the zero RVA in the middle leaves 6 unknown.
    p().pe_read_exports(gap, write(gap, {5, {0x1000, 0, 0x1020}, {}, {}}));
    EXPECT_EQ(gap.ordinals.size(), 2u);
    EXPECT_EQ(gap.find_ordinal(6), 0u);

    // A name whose index lies past the functions.
    module_t& past = make_image();
    try {
        // Index 5 is byte 20 of a function array that has only 2 * 4 = 8 bytes.
        p().pe_read_exports(past, write(past, {1, {0x1000, 0x1010}, {"A"}, {5}}));
        ADD_FAILURE() << "read";
    } catch (const zul::safe_buffer_error_t& error) {
        EXPECT_STREQ(error.what(), "Out of bounds reading size 4 from offset 20/8");
    }

    // A directory too short for its last field.
    module_t& short_directory = make_image();
    zul::safe_buffer_t span = write(short_directory, {1, {0x1000}, {"A"}, {0}});
    try {
        // 36 bytes cut off just the RVA of the name ordinals, which starts at offset 36.
        p().pe_read_exports(short_directory, span.subset(0, 36));
        ADD_FAILURE() << "read";
    } catch (const zul::safe_buffer_error_t& error) {
        EXPECT_STREQ(error.what(), "Out of bounds reading size 4 from offset 36/36");
    }
}

} // namespace
} // namespace windows_test
