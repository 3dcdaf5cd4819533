// A module's exports, resource index and views of its image.

#include "tests/windows/core/process_fixture.h"

#include "windows/core/module.h"

#include <cstring>

namespace windows_test {
namespace {

using windows::module_t;

// Drives one module object directly, without a loader: export and ordinal lookups, the resource
// index, and views cut from its image. The tests get the object from make_module, then fill its
// directories or write dwords into the image through its host pointer. Views and packed entries
// are compared with base() for guest addresses and with image.host for host pointers.
struct module_test : process_fixture_t {
    // A module over a 3000h-byte image of the process, which is all zeros
    // but the words it is given.
    std::unique_ptr<module_t> make_module()
    {
        process = add_process();
        windows::guest_block_t image(&environment(), process.handle());
        image.resize(0x3000, false);
        // The module takes the block over, so later writes go through module.image.
        return std::make_unique<module_t>(dospath_t("C:\\GAME.EXE"), std::move(image), 0x401000, 0x10000,
                                          0x1000, 0x40000, 0);
    }
    static void put32(module_t& module, uint32_t offset, uint32_t value)
    {
        // The offset counts from the image's start, not from guest address 0, and is not checked:
        // the last one that fits is 2FFCh.
        std::memcpy(module.image.host + offset, &value, 4);
    }
    static std::string error_of(const std::function<void()>& action)
    {
        try {
            // An empty result means that nothing was thrown. Another exception type passes through
            // and fails the test.
            action();
        } catch (const zul::safe_buffer_error_t& error) {
            return error.what();
        }
        return "";
    }

    // A fixture member, so the reference outlives the module, which is a local of the test body.
    windows::live_handle_t<windows::process_t> process;
};

TEST_F(module_test, exports_by_name_and_by_ordinal)
{
    std::unique_ptr<module_t> module = make_module();
    EXPECT_EQ(module->load_count, 1u);
    EXPECT_EQ(module->emulated, 0);
    module->add_export(0x1000, "Start", 1);
    // The same name again replaces the address, so "Start" ends at 2000h while ordinal 1 stays at
    // 1000h. Ordinal 0 records no ordinal, which is why find_ordinal(0) finds nothing.
    module->add_export(0x2000, "Start", 0);
    // Without a name the export is reachable by ordinal alone, and the count of names stays 1.
    module->add_export(0x3000, nullptr, 7);
    EXPECT_EQ(module->find_export("Start"), 0x2000u);
    EXPECT_EQ(module->find_export("start"), 0u);
    EXPECT_EQ(module->find_ordinal(1), 0x1000u);
    EXPECT_EQ(module->find_ordinal(7), 0x3000u);
    EXPECT_EQ(module->find_ordinal(0), 0u);
    EXPECT_EQ(module->exports.size(), 1u);

    const std::u16string key = u"\\#3\\#101";
    module->resources.insert({key, {0x40, 0x409}});
    // Both languages stay under one key. Language 0 accepts the 409h entry, while 410h, which
    // neither has, gives 0 instead of one of the others.
    module->resources.insert({key, {0x50, 0x407}});
    EXPECT_EQ(module->find_resource_entry(key, 0), 0x40u);
    EXPECT_EQ(module->find_resource_entry(key, 0x407), 0x50u);
    EXPECT_EQ(module->find_resource_entry(key, 0x410), 0u);
    EXPECT_EQ(module->find_resource_entry(u"\\#3\\#102", 0), 0u);

    windows::guest_block_t nothing;
    module_t stub(dospath_t("C:\\WINDOWS\\KERNEL32.DLL"), std::move(nothing));
    EXPECT_EQ(stub.emulated, 1);
    EXPECT_EQ(stub.entry_point, 0u);
    // Length 0 asks for the rest of the image, which is empty here.
    EXPECT_TRUE(stub.image_span(0, 0).empty());
}

TEST_F(module_test, views_are_cut_at_the_end_of_the_image)
{
    std::unique_ptr<module_t> module = make_module();
    const uint32_t base = module->base();
    ASSERT_NE(base, 0u);
    // 1000h + FFFFF000h is 0 in 32 bits, so the end must be cut by what is left: 3000h - 1000h =
    // 2000h. The last one keeps 3000h - 2FF0h = 10h of its 20h bytes.
    module->directories = {{0x1000, 0x100}, {0x1000, 0xFFFFF000}, {0x2F00, 0}, {0x3000, 0x10}, {0x2FF0, 0x20}};
    // Size 0 differs between the two calls: a directory of size 0 is empty, but image_span with
    // length 0 runs to the image's end. A start below the base gives an empty view, not one moved
    // up to the base.
    struct row_t {
        zul::safe_buffer_t view;
        uint64_t offset, length;  // offset from the image's start
    } rows[] = {
        {module->directory_span(0), 0x1000, 0x100},
        {module->directory_span(1), 0x1000, 0x2000},  // its size wrapped past the image before
        {module->directory_span(2), 0, 0},            // size 0
        {module->directory_span(3), 0, 0},            // starts at the end
        {module->directory_span(4), 0x2FF0, 0x10},
        {module->directory_span(5), 0, 0},
        {module->image_span(base, 0), 0, 0x3000},
        {module->image_span(base + 0x100, 0x10), 0x100, 0x10},
        {module->image_span(base + 0x2FFF, 0xFFFFFFFF), 0x2FFF, 1},
        {module->image_span(base - 1, 0x10), 0, 0},
        {module->image_span(base + 0x3000, 1), 0, 0},
    };
    for (size_t k = 0; k < std::size(rows); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rows[k].view.size(), rows[k].length);
        if (rows[k].length)
            EXPECT_EQ(rows[k].view.data(), module->image.host + rows[k].offset);
    }
}

TEST_F(module_test, resource_data_entries)
{
    std::unique_ptr<module_t> module = make_module();
    const uint32_t base = module->base();
    // Index 2 is the resource directory. Entry offsets count from its start, so entry 10h lies at
    // 2010h in the image.
    module->directories = {{}, {}, {0x2000, 0x100}};
    put32(*module, 0x2010, 0x2800);  // data at 2800h, 40h bytes
    put32(*module, 0x2014, 0x40);
    put32(*module, 0x2018, 0x2F00);  // size 0: the rest of the image
    put32(*module, 0x201C, 0);
    put32(*module, 0x2020, 0x2F00);  // past the image's end: the rest of it
    put32(*module, 0x2024, 0x1000);
    put32(*module, 0x2028, 0x3000);  // outside the image
    put32(*module, 0x202C, 0x10);
    // The size is in the high dword and the guest address in the low one.
    EXPECT_EQ(module->resource_entry(0x10), (uint64_t(0x40) << 32) | (base + 0x2800));
    EXPECT_EQ(module->resource_data_span(0x10).size(), 0x40u);
    EXPECT_EQ(module->resource_data_span(0x10).data(), module->image.host + 0x2800);
    EXPECT_EQ(module->resource_data_span(0x18).size(), 0x100u);
    EXPECT_EQ(module->resource_data_span(0x20).size(), 0x100u);
    EXPECT_TRUE(module->resource_data_span(0x28).empty());

    // The dword at FCh is the directory's last, so the first read succeeds and the second, at
    // 100h, fails.
    EXPECT_EQ(error_of([&] { module->resource_entry(0xFC); }), "Out of bounds reading size 4 from offset 256/256");
    EXPECT_EQ(error_of([&] { module->resource_entry(0xFFFFFFFC); }),
              "Out of bounds reading size 4 from offset 4294967292/256");
    EXPECT_EQ(error_of([&] { module->resource_data_span(0x100); }),
              "Out of bounds reading size 4 from offset 256/256");
    // With two directories left there is no index 2, which must raise an error as well.
    module->directories.pop_back();
    EXPECT_NE(error_of([&] { module->resource_entry(0); }), "");
}

} // namespace
} // namespace windows_test
