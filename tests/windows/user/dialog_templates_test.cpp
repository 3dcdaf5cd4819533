// Dialog templates read into host records: the three layouts from byte
// arrays, windres's templates from a module's resources, and damaged
// templates.

#include "tests/windows/user/dialog_bytes.h"
#include "tests/windows/user/user_fixture.h"

#include "lib/safe_buffer.h"
#include "windows/core/module.h"
#include "windows/core/resource.h"
#include "windows/user/dialog_template.h"
#include "windows/user/template_source.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using windows::dialog_item_template_t;
using windows::dialog_template_t;

using span_t = windows::span_template_source_t;

// Writes dialog templates byte by byte, reads them back through the template reader and compares
// the resulting records, items mostly as one-line strings from shape(). The origin passed to
// read() is the guest address the bytes pretend to lie at, which matters because 32-bit items are
// aligned by address. The fixture half loads DIALOGS.EXE for templates from real resources. It
// also runs the process's own reader inside a guest call, where faults and fatal errors are
// collected as text.
dialog_template_t read(const dialog_bytes_t& source, uint32_t origin = 0x10000)
{
    const zul::safe_buffer_t data(source.bytes.data(), source.bytes.size());
    return windows::dialog_template_reader_t(origin, source.ansi).read(span_t{data});
}

std::string narrow(const zul::string_t<char16_t>& text)
{
    // Each unit is cut to one char, so this suits ASCII only; the title with an accent is compared
    // as UTF-16 instead.
    return std::string(text.begin(), text.end());
}

// id, class, title, style and rectangle of an item.
std::string shape(const dialog_item_template_t& item)
{
    return zul::string_t<char>().format("%u %s '%s' %X %d,%d,%u,%u", item.id, narrow(item.class_name).c_str(),
                                        narrow(item.title).c_str(), item.style, item.x, item.y, item.cx, item.cy);
}

TEST(dialog_template, plain_32_bit_layout_with_aligned_items)
{
    dialog_bytes_t t(false);
    // After style and extended style come the item count 3, then the rectangle, whose x of FFF6h
    // is -10 as a signed word. The two zero words are an absent menu and class. Style bit 40h
    // announces the point size and face after the title.
    t.d(0x80C80040).d(0x8).w(3).w(0xFFF6).w(5).w(100).w(50).w(0).w(0).text("Title").w(9).text("Arial");
    // FFFFh 0080h is "Button"; FFFFh 0090h stays an atom; creation data is
    // skipped.
    t.align().d(0x50010001).d(0x20).w(1).w(2).w(3).w(4).w(1).w(0xFFFF).w(0x80).text("OK").w(0);
    // An ordinal title, FFFFh 77, reads as "#77", and the unknown class atom 90h likewise as
    // "#144".
    t.align().d(0x50000000).d(0).w(5).w(6).w(7).w(8).w(2).w(0xFFFF).w(0x90).w(0xFFFF).w(77).w(4).d(0xDEADBEEF);
    t.align().d(0x50000000).d(0).w(0).w(0).w(1).w(1).w(3).text("Mine").w(0).w(0);
    const dialog_template_t read_back = read(t);
    EXPECT_FALSE(read_back.extended);
    EXPECT_EQ(read_back.style, 0x80C80040u);
    EXPECT_EQ(read_back.exstyle, 8u);
    EXPECT_EQ(read_back.x, -10);
    EXPECT_EQ(read_back.cy, 50);
    EXPECT_EQ(read_back.menu, u"");
    // The template names no class, so the reader fills in the dialog class.
    EXPECT_EQ(read_back.class_name, u"#32770");
    EXPECT_EQ(read_back.title, u"Title");
    EXPECT_EQ(read_back.point_size, 9);
    // This layout has no weight field; 400 is the reader's default, where the 16-bit layout gets
    // 700.
    EXPECT_EQ(read_back.weight, 400);
    EXPECT_EQ(read_back.face, u"Arial");
    ASSERT_EQ(read_back.items.size(), 3u);
    EXPECT_EQ(shape(read_back.items[0]), "1 Button 'OK' 50010001 1,2,3,4");
    EXPECT_EQ(read_back.items[0].exstyle, 0x20u);
    EXPECT_EQ(shape(read_back.items[1]), "2 #144 '#77' 50000000 5,6,7,8");
    EXPECT_EQ(shape(read_back.items[2]), "3 Mine '' 50000000 0,0,1,1");
    // Alignment counts from the guest address: two bytes later, the first
    // item needs two bytes of padding.
    dialog_bytes_t shifted(false);
    shifted.bytes = t.bytes;
    // The header is 48 bytes long: 18 fixed, 4 for menu and class, 12 for the title, 2 for the
    // size, 12 for the face. At 10002h it ends at 10032h, so the first item belongs at 10034h,
    // just past the two inserted bytes. Aligning by offset instead would start the item at 48,
    // inside the padding.
    shifted.bytes.insert(shifted.bytes.begin() + 48, 2, 0);
    const dialog_template_t moved = read(shifted, 0x10002);
    ASSERT_EQ(moved.items.size(), 3u);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(shape(moved.items[k]), shape(read_back.items[k]));
}

TEST(dialog_template, extended_layout_weight_and_italic)
{
    dialog_bytes_t t(false);
    // The low word 1 and high word FFFFh mark the extended layout. A help id follows, then the
    // extended style before the style, the reverse of the plain order.
    t.d(0xFFFF0001).d(0x1234).d(0x100).d(0x40).w(1).w(0).w(0).w(10).w(10).w(0).w(0xFFFF).w(5).text("Box");
    t.w(8).w(0).b(1).b(0).text("Tahoma");
    // The item also starts with a help id, 99, and its id is a full dword: 12345h = 74565 would
    // not survive a 16-bit read. Two bytes of creation data end it.
    t.align().d(99).d(0x4).d(0x50000001).w(1).w(2).w(3).w(4).d(0x12345).w(0xFFFF).w(0x81).text("").w(2).w(0);
    const dialog_template_t read_back = read(t);
    EXPECT_TRUE(read_back.extended);
    EXPECT_EQ(read_back.exstyle, 0x100u);
    EXPECT_EQ(read_back.style, 0x40u);
    EXPECT_EQ(read_back.class_name, u"#5");
    EXPECT_EQ(read_back.title, u"Box");
    // The template's weight is 0, which reads as 400.
    EXPECT_EQ(read_back.weight, 400);
    EXPECT_EQ(read_back.italic, 1);
    EXPECT_EQ(read_back.face, u"Tahoma");
    ASSERT_EQ(read_back.items.size(), 1u);
    EXPECT_EQ(shape(read_back.items[0]), "74565 Edit '' 50000001 1,2,3,4");
    EXPECT_EQ(read_back.items[0].exstyle, 4u);
}

TEST(dialog_template, sixteen_bit_layout)
{
    dialog_bytes_t t(true);
    t.d(0x80000040).b(2).w(1).w(2).w(30).w(40).b(0).text("Klass").text("Caf\xE9").w(12).text("Helv");
    // Class byte 80h is "Button", FFh an ordinal; the creation-data size
    // is one byte; no alignment.
    t.w(1).w(2).w(3).w(4).w(11).d(0x50000000).b(0x80).text("&Go").b(3).b(1).b(2).b(3);
    // Items here put the rectangle and id before the style. Both the class and the title use an
    // FFh byte followed by a word: 85h gives "ComboBox", 9 gives "#9".
    t.w(5).w(6).w(7).w(8).w(12).d(0x50000000).b(0xFF).w(0x85).b(0xFF).w(9).b(0);
    // The odd origin would displace the items if the reader aligned them.
    const dialog_template_t read_back = read(t, 0x10001);
    EXPECT_EQ(read_back.style, 0x80000040u);
    // The 16-bit header has no extended style, so it reads as 0.
    EXPECT_EQ(read_back.exstyle, 0u);
    EXPECT_EQ(read_back.cy, 40);
    EXPECT_EQ(read_back.class_name, u"Klass");
    EXPECT_EQ(read_back.title, u"Caf\u00E9");
    EXPECT_EQ(read_back.point_size, 12);
    EXPECT_EQ(read_back.weight, 700);
    ASSERT_EQ(read_back.items.size(), 2u);
    EXPECT_EQ(shape(read_back.items[0]), "11 Button '&Go' 50000000 1,2,3,4");
    EXPECT_EQ(shape(read_back.items[1]), "12 ComboBox '#9' 50000000 5,6,7,8");
}

TEST(dialog_template, no_items_and_cut_templates)
{
    dialog_bytes_t t(false);
    // Without style bit 40h no font fields are expected, so the template may end right after its
    // empty title.
    t.d(0).d(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0);
    EXPECT_TRUE(read(t).items.empty());
    // One item promised, none there; a title without its terminator.
    dialog_bytes_t promised(false);
    promised.d(0).d(0).w(1).w(0).w(0).w(0).w(0).w(0).w(0).w(0);
    EXPECT_THROW(read(promised), std::exception);
    dialog_bytes_t unterminated(false);
    // The last word is the title's only unit; the reader must throw at the end of the buffer and
    // not search on for a zero.
    unterminated.d(0).d(0).w(0).w(0).w(0).w(0).w(0).w(0).w(0).w(u'A');
    EXPECT_THROW(read(unterminated), std::exception);
}

class dialog_templates_test : public user_fixture_t {
protected:
    dialog_templates_test() { drives.mount("D:", VELMOX_USER_PROGRAMS, "", 0, false); }

    void SetUp() override
    {
        user_fixture_t::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked before process() is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        module = process().pe_load(dospath_t("D:\\DIALOGS.EXE"), 0);
        // A failure here keeps the test body from running, so the tests may use module unchecked.
        ASSERT_NE(module, nullptr);
    }
    // The resource's template, read within its bytes.
    dialog_template_t resource(uint32_t id)
    {
        const live_handle_t<windows::resource_t> found = process().find_resource<false>(module->base(), 5, id, 0);
        EXPECT_TRUE(found);
        const zul::safe_buffer_t data = module->resource_data_span(found->data_entry_offset);
        // The span holds host pointers while the reader aligns by guest address. The distance from
        // the image's first host byte, added to the module base, gives that address; this relies
        // on the image being contiguous in host memory.
        return windows::dialog_template_reader_t(uint32_t(module->base() + (data.data() - host_of(module->base()))),
                                                 false)
            .read(span_t{data});
    }
    const uint8_t* host_of(uint32_t address) { return process().guest_span(address, 1).host; }
    // The error text the body ends its row's call with, "" when it returned.
    std::string failure_of_body(std::function<void()> body)
    {
        process().body = [body] {
            body();
            return 0u;
        };
        // A failure can arrive in two ways: as an exception out of the call, or as text left in
        // the CPU. Both come back as a string.
        try {
            start_call(caller, script_row, {});
            finish_call(caller);
        } catch (const std::exception& error) {
            return error.what();
        }
        // Copied before the clear, which keeps this failure out of the next call's result.
        std::string text = cpu().error_text.c_str();
        cpu().error_text.clear();
        return text;
    }

    windows::module_t* module = nullptr;
};

TEST_F(dialog_templates_test, windres_templates_read_as_written)
{
    const dialog_template_t settings = resource(1);
    EXPECT_TRUE(settings.extended);
    EXPECT_EQ(settings.title, u"Settings");
    EXPECT_EQ(settings.face, u"MS Shell Dlg");
    EXPECT_EQ(settings.point_size, 8);
    EXPECT_EQ(settings.italic, 1);
    EXPECT_EQ(settings.x, 10);
    EXPECT_EQ(settings.cx, 200);
    // windres writes class names as text, which passes unchanged, and
    // gives every CONTROL WS_VISIBLE.
    ASSERT_EQ(settings.items.size(), 2u);
    EXPECT_EQ(shape(settings.items[0]), "10 EDIT '' 50010000 5,6,80,12");
    // Item coordinates are signed too, hence the x of -4.
    EXPECT_EQ(shape(settings.items[1]), "1 BUTTON 'OK' 50000001 -4,70,50,14");

    const dialog_template_t plain = resource(2);
    EXPECT_FALSE(plain.extended);
    EXPECT_EQ(plain.class_name, u"#32770");
    ASSERT_EQ(plain.items.size(), 2u);
    EXPECT_EQ(shape(plain.items[0]), "7 STATIC 'Hi' 50000000 1,2,3,4");
    EXPECT_EQ(shape(plain.items[1]), "8 GAUGE 'Mine' 50000000 5,6,7,8");
}

TEST_F(dialog_templates_test, guest_templates_fault_or_stop_on_a_menu)
{
    // A header running into an unmapped page faults in the guest.
    const uint32_t end = hole() - 8;
    // The zeros make a valid plain style and extended style, so the fault comes at the item count,
    // the first field past the mapped bytes.
    std::memset(process().guest_span(end, 8).host, 0, 8);
    EXPECT_NE(failure_of_body([&] { process().read_dialog_template(end); }), "");
    // A menu is not supported.
    dialog_bytes_t t(false);
    // The menu field, FFFFh 3, lies at offset 18 = 12h, after two dwords and five words.
    t.d(0).d(0).w(0).w(0).w(0).w(0).w(0).w(0xFFFF).w(3).w(0).w(0);
    std::memcpy(host(at(0x200)), t.bytes.data(), t.bytes.size());
    // Emptied so that the comparison below sees this call's message alone.
    space_host.fatal.clear();
    failure_of_body([&] { process().read_dialog_template(at(0x200)); });
    EXPECT_EQ(space_host.fatal, "FATAL ERROR: CreateDialogIndirectParam: unsupported menu\n");
    // The same template without the menu reads.
    put32(at(0x212), 0);
    // The dword written at 212h covers both FFFFh and 3, which now read as no menu and no class;
    // the class therefore falls back to "#32770".
    EXPECT_EQ(failure_of_body([&] { EXPECT_EQ(process().read_dialog_template(at(0x200)).class_name, u"#32770"); }),
              "");
}

} // namespace
} // namespace windows_test
