// MZ loading, the PSP and environment, EXEC and the end of a program.

#include "tests/dos/dos_fixture.h"
#include "tests/dos/mz_image.h"

#include "lib/exception.h"

namespace dos_test {
namespace {

// The tests boot a kernel, write an image into the host folder that C: shows, load it with launch
// or an EXEC call, and then read registers and guest memory. The test itself makes the program's
// INT 21h calls through call21, so the images need no real code.
class loader_test : public dos_fixture_t {
protected:
    void put(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        fs_test::write_host_file(folder / path, std::string(bytes.begin(), bytes.end()));
    }
    // Launches C:\GAME.EXE as the machine's launcher would; the error text,
    // or "" when it loaded.
    std::string launch(const std::vector<uint8_t>& bytes, const char* arguments = "",
                       const dos_t::environment_t& environment = {})
    {
        put("GAME.EXE", bytes);
        try {
            // A zul::string_exception_t becomes the returned text; an exception of an unrelated
            // type passes through to the test.
            dos().launch("GAME.EXE", arguments, "C:\\", environment);
        } catch (const zul::string_exception_t& refused) {
            return refused.what();
        }
        return "";
    }
    static mz_image_t with_module(std::vector<uint8_t> module)
    {
        mz_image_t image;
        image.module = std::move(module);
        return image;
    }
    // The memory control block is the paragraph just below the segment, and its word at offset 3
    // is the block's size in paragraphs.
    uint16_t block_size(uint16_t segment) { return word((segment - 1) * 16u + 3); }
    std::string environment_bytes(uint16_t psp, size_t count)
    {
        // The PSP's word at 2Ch is the environment's segment, so times 16 it gives the linear
        // address.
        const uint32_t block = word(psp * 16u + 0x2C) * 16u;
        std::string bytes;
        for (size_t k = 0; k < count; ++k)
            bytes += char(byte(block + uint32_t(k)));
        return bytes;
    }
    // An EXEC parameter block at 2100:0000 with a tail at 2100:0100.
    void exec_block(uint16_t environment, const std::string& tail)
    {
        // Word 0 is the environment segment, where 0 hands down the parent's. Words 1 and 2 are
        // the far pointer to the tail, offset first. The last four words, the two FCB pointers,
        // are cleared.
        set_word(0x21000, environment);
        set_word(0x21002, 0x0100);
        set_word(0x21004, 0x2100);
        for (unsigned k = 3; k < 7; ++k)
            set_word(0x21000 + 2 * k, 0);
        // The length byte counts the text but not the closing carriage return: " ABCD" is stored
        // as 05h, five characters, 0Dh.
        put_bytes(0x21100, std::string(1, char(tail.size())) + tail + "\r");
        seg(i386::ES, 0x2100);
        reg(EBX) = 0;
    }
    // The child's INT 21h call to end with `code`, from its own stack.
    bool child_exits(uint8_t code)
    {
        // Lowers SP by the six bytes that INT pushes for FLAGS, CS and IP, wrapping within 64 KB.
        // The three words themselves are not written.
        reg(ESP) = (reg(ESP) - 6) & 0xFFFF;
        return call21(uint16_t(0x4C00 | code));
    }
};

TEST_F(loader_test, header_checks_and_their_texts)
{
    mz_image_t bad_pages;
    std::vector<uint8_t> short_image = bad_pages.bytes();
    // The header now claims 8 * 512 + 34 = 4130 bytes, but the file has 34.
    short_image[4] = 9;
    std::vector<uint8_t> no_header = tiny_mz();
    no_header[8] = 0;
    std::vector<uint8_t> zero_pages = tiny_mz();
    zero_pages[4] = 0;
    std::vector<uint8_t> huge_header = tiny_mz();
    // 40h paragraphs make a header of 1024 bytes, more than the whole file of 34.
    huge_header[8] = 0x40;
    mz_image_t greedy;
    // The sum in the expected text is A0000h for this minimum, 100h for the PSP and 10h for the
    // two-byte module rounded up to a paragraph.
    greedy.min_alloc = 0xA000;
    const std::pair<std::vector<uint8_t>, const char*> rows[] = {
        {{0xB4, 0x4C, 0xCD, 0x21}, "Cannot load C:\\GAME.EXE: Invalid file"},
        {{'M'}, "Cannot load C:\\GAME.EXE: Out of bounds reading size 2 from offset 0/1"},
        {{'M', 'Z', 0, 0, 0, 0, 0, 0}, "Cannot load C:\\GAME.EXE: Out of bounds reading size 2 from offset 8/8"},
        {huge_header, "Cannot load C:\\GAME.EXE: Out of bounds subsetting size 1024 from offset 0/34"},
        {no_header, "Cannot load C:\\GAME.EXE: Out of bounds reading size 2 from offset 4/0"},
        {short_image, "Cannot load C:\\GAME.EXE: Corrupt file"},
        {zero_pages, "Cannot load C:\\GAME.EXE: Corrupt file"},
        {greedy.bytes(), "Cannot load C:\\GAME.EXE: Out of memory attempting to allocate 0xA0110 bytes"},
        {{}, "Failed to open EXE file GAME.EXE"},
    };
    // The last row writes an empty file, which is reported as one that could not be opened,
    // without the "Cannot load" prefix.
    for (const auto& [bytes, text] : rows) {
        SCOPED_TRACE(text);
        boot_dos();
        EXPECT_EQ(launch(bytes), text);
    }
    // An environment that cannot fit, and an overlay that would pass A0000h.
    boot_dos();
    // "V=", the value and its zero take 96D43h bytes. With the 22 + 8 bytes that the environment
    // test below also counts, that is 96D61h, or 96D6h whole paragraphs, while only 96D1h are free
    // after boot.
    const std::string huge(0x96D4 * 16, 'v');
    EXPECT_EQ(launch(tiny_mz(), "", {{"V", huge}}), "Out of memory attempting to allocate 96D60h bytes");
    boot_dos();
    push_interrupt_frame();
    put("BIG.BIN", with_module(std::vector<uint8_t>(0x200, 0x90)).bytes());
    name("BIG.BIN");
    // The module would end at 9FF00h + 200h = A0100h. The first word is the load segment, the
    // second the relocation factor.
    set_word(0x21000, 0x9FF0);
    set_word(0x21002, 0x9FF0);
    seg(i386::ES, 0x2100);
    reg(EBX) = 0;
    EXPECT_THROW(call21(0x4B03), zul::file_error_t);
    // This block only compares the text. It has no failure for a call that returns, because the
    // line above already requires the throw.
    try {
        call21(0x4B03);
    } catch (const zul::file_error_t& refused) {
        EXPECT_STREQ(refused.what(), "Image too big (0x200) to fit in memory at 0x9FF0:0000");
    }

    // A damaged child of EXEC is named too.
    boot_dos();
    ASSERT_EQ(launch(tiny_mz()), "");
    push_interrupt_frame();
    put("RELOCEND.EXE", no_header);
    name("RELOCEND.EXE");
    exec_block(0, "");
    try {
        call21(0x4B00);
        ADD_FAILURE() << "loaded a damaged child";
    } catch (const zul::safe_buffer_error_t& refused) {
        EXPECT_STREQ(refused.what(), "Cannot load C:\\RELOCEND.EXE: Out of bounds reading size 2 from offset 4/0");
    }

    boot_dos();
    try {
        dos().load_exe("C:\\GAME.EXE", tiny_mz(), "C:\\NOWHERE", "", 0, 0, 0);
        ADD_FAILURE() << "loaded into a missing directory";
    } catch (const zul::file_error_t& refused) {
        EXPECT_STREQ(refused.what(), "Cannot load C:\\GAME.EXE: Invalid current directory");
    }
}

TEST_F(loader_test, image_size_and_memory)
{
    // e_cblp = 0: three whole pages; e_cblp = 100: the image ends at 1124.
    for (const auto& [last_page, end] : {std::pair<uint16_t, uint32_t>{0, 1536}, {100, 1124}}) {
        boot_dos();
        std::vector<uint8_t> bytes = with_module(std::vector<uint8_t>(2000, 0x90)).bytes();
        bytes[2] = uint8_t(last_page);
        bytes[3] = 0;
        bytes[4] = 3;
        EXPECT_EQ(launch(bytes), "");
        const uint16_t psp = dos().current_psp;
        // Header sizes count from the start of the file, so the 32 header bytes come off: with
        // 1536 the last loaded byte is module byte 1503. The file has 90h beyond it too, so a zero
        // there shows that the header's size sets the limit, not the file's.
        EXPECT_EQ(byte((psp + 0x10) * 16u + end - 32 - 1), 0x90);
        EXPECT_EQ(byte((psp + 0x10) * 16u + end - 32), 0x00) << "past the module";
    }
    boot_dos();
    EXPECT_EQ(launch(with_module(std::vector<uint8_t>(1000, 0x90)).bytes()), "");
    // 1000 bytes round up to 3Fh paragraphs; the PSP adds 10h and the requested extra memory
    // another 10h.
    EXPECT_EQ(block_size(dos().current_psp), 0x5F);
}

TEST_F(loader_test, relocations_registers_psp_and_environment)
{
    boot_dos();
    mz_image_t image;
    image.module = {0xF0, 0xFF, 0x34, 0x12, 0xAA, 0xBB, 0xCC};
    // One inside, one past the module, one whose word would end past it.
    image.relocations = {{0, 0}, {0, 1}, {6, 0}};
    image.cs = 0x0001;
    image.ip = 0x0010;
    image.ss = 0x0002;
    image.sp = 0x0200;
    reg(ESP) = 0x12345678;
    cpu().set_eflags(0x0ED7);  // IF clear, as the CPU's reset leaves it; DF and the rest set
    const std::string tail(200, 'a');
    EXPECT_EQ(launch(image.bytes(), tail.c_str(), {{"PATH", "x"}, {"BLASTER", "y"}}), "");
    EXPECT_EQ(cpu().get_eflags(), 0x0202u) << "only IF is set at the start";
    const uint16_t psp = dos().current_psp, load = uint16_t(psp + 0x10);
    // The load segment is added modulo 64 KB. The other two entries must change nothing: 0001:0000
    // is byte 16 of a 7-byte module, and a word at offset 6 would need byte 7.
    EXPECT_EQ(word(load * 16u), uint16_t(0xFFF0 + load));
    EXPECT_EQ(word(load * 16u + 2), 0x1234);
    EXPECT_EQ(byte(load * 16u + 6), 0xCC);
    EXPECT_EQ(byte(load * 16u + 7), 0x00);
    EXPECT_EQ(seg(i386::CS), load + 1);
    EXPECT_EQ(cpu().eip, 0x0010u);
    EXPECT_EQ(seg(i386::SS), load + 2);
    // Only SP is loaded; the upper half of ESP keeps its old 1234h.
    EXPECT_EQ(reg(ESP), 0x12340200u);
    EXPECT_EQ(reg(EAX) & 0xFFFF, 0xFF00u);
    EXPECT_EQ(seg(i386::DS), psp);
    EXPECT_EQ(seg(i386::ES), psp);

    EXPECT_EQ(word(psp * 16u), 0x20CD);
    // The PSP's word at 2 is the first segment past the program's block.
    EXPECT_EQ(word(psp * 16u + 2), psp + block_size(psp));
    // Offset 3Ah holds the parent's PSP. A launched program has the kernel's own, 0902h; the EXEC
    // test finds the calling program's there.
    EXPECT_EQ(word(psp * 16u + 0x3A), 0x0902);
    EXPECT_EQ(byte(psp * 16u + 0x50), 0xCD);
    EXPECT_EQ(byte(psp * 16u + 0x5D), ' ');
    // The 200 characters are cut to 126, so that the text from 81h ends at FEh and the carriage
    // return still fits in the PSP's last byte.
    EXPECT_EQ(byte(psp * 16u + 0x80), 126);
    EXPECT_EQ(byte(psp * 16u + 0xFF), 0x0D);
    EXPECT_EQ(dos().dta[0], psp);
    EXPECT_EQ(dos().dta[1], 0x80);
    // Variables come out in name order, not in the order given. An empty string ends them, then
    // come the word 1 and the program's path.
    EXPECT_EQ(environment_bytes(psp, 30), std::string("BLASTER=y\0PATH=x\0\0\1\0GAME.EXE\0", 30));
    // 47 / 16 gives 2 paragraphs, enough for the 29 bytes in use.
    EXPECT_EQ(block_size(word(psp * 16u + 0x2C)), (22 + 10 + 7 + 8) / 16);

    boot_dos();
    EXPECT_EQ(launch(tiny_mz()), "");
    EXPECT_EQ(environment_bytes(dos().current_psp, 13), std::string("\0\1\0GAME.EXE\0", 13));
}

TEST_F(loader_test, exec_errors_overlay_and_a_child_that_returns)
{
    boot_dos();
    ASSERT_EQ(launch(tiny_mz(), "", {{"B", "2"}, {"A", "1"}}), "");
    const uint16_t parent = dos().current_psp;
    const std::string before = chain();
    push_interrupt_frame(0x0202);

    name("CHILD.EXE");
    // CHILD.EXE does not exist yet, so code 1 here shows that the subfunction is refused before
    // the file is looked up; the next call gets as far as code 2.
    EXPECT_EQ(failure_code(0x4B01), 1u);
    EXPECT_EQ(failure_code(0x4B00), 2u);
    put("CHILD.COM", {0xB4, 0x4C, 0xCD, 0x21});
    name("CHILD.COM");
    EXPECT_EQ(failure_code(0x4B00), 0x0Bu);
    std::vector<uint8_t> cut = tiny_mz();
    cut[4] = 5;
    put("CUT.EXE", cut);
    name("CUT.EXE");
    set_word(0x21000, 0x5000);
    set_word(0x21002, 0x5000);
    seg(i386::ES, 0x2100);
    reg(EBX) = 0;
    EXPECT_EQ(failure_code(0x4B03), 0x0Du);

    mz_image_t overlay;
    overlay.module = {0xF0, 0xFF, 0x11, 0x22};
    overlay.relocations = {{0, 0}};
    put("OVERLAY.BIN", overlay.bytes());
    name("OVERLAY.BIN");
    set_word(0x21000, 0x5000);
    // The factor differs from the load segment on purpose: FFF0h + 2000h wraps to 1FF0h, whereas
    // adding 5000h would give 4FF0h.
    set_word(0x21002, 0x2000);
    EXPECT_FALSE(call21(0x4B03));
    EXPECT_EQ(word(0x50000), 0x1FF0);
    EXPECT_EQ(word(0x50002), 0x2211);
    // An overlay gets neither a PSP nor a memory block, so the current program and the chain stay
    // as they were.
    EXPECT_EQ(dos().current_psp, parent);
    EXPECT_EQ(chain(), before);

    // A child run with the parent's environment, which allocates a block
    // of its own and returns 7.
    mz_image_t child;
    child.sp = 0x0010;
    put("CHILD.EXE", child.bytes());
    name("CHILD.EXE");
    exec_block(0, " ABCD");
    // Carry is set in the parent's frame beforehand. It must still be set while the child is
    // current and be cleared once the child has ended.
    set_word(frame_flags, 0x0203);
    machine->cpu->memory_write<0, 16>(0, 0);
    cpu().set_eflags(0x0CD7);
    call21(0x4B00);
    const uint16_t child_psp = dos().current_psp;
    ASSERT_NE(child_psp, parent);
    EXPECT_EQ(cpu().get_eflags(), 0x0202u) << "the child starts with only IF set";
    EXPECT_EQ(word(frame_flags), 0x0203);
    EXPECT_EQ(seg(i386::SS), child_psp + 0x10);
    // SS:SP + 4 is where an interrupt frame holds its flags. EXEC has switched stacks by now, so
    // writing carry through the new SS:SP would damage the child's memory at 10h + 4 = 14h.
    EXPECT_EQ(word((child_psp + 0x10) * 16u + 0x0014), 0) << "SS:SP + 4 of the child is left alone";
    EXPECT_EQ(byte(child_psp * 16u + 0x80), 5);
    EXPECT_EQ(byte(child_psp * 16u + 0x86), 0x0D);
    EXPECT_EQ(word(child_psp * 16u + 0x3A), parent);
    // 0Ah and 0Ch are the offset and segment at which control goes on when the child ends; they
    // point into the kernel's stub block.
    EXPECT_EQ(word(child_psp * 16u + 0x0A), after_hook);
    EXPECT_EQ(word(child_psp * 16u + 0x0C), 0x0902);
    EXPECT_EQ(environment_bytes(child_psp, 12), std::string("A=1\0B=2\0\0\1\0C", 12));

    reg(EBX) = 0x20;
    call21(0x4800);
    // The control block's word at 1 is the owner. It has to be the child, since ending the child
    // frees what it owns and the chain must again equal the one from before EXEC.
    EXPECT_EQ(word((uint16_t(reg(EAX)) - 1) * 16u + 1), child_psp);
    EXPECT_FALSE(child_exits(7));
    EXPECT_EQ(seg(i386::SS), 0x3000);
    EXPECT_EQ(reg(ESP), 0xFFF0u);
    EXPECT_EQ(word(frame_flags), 0x0202);
    EXPECT_EQ(dos().current_psp, parent);
    EXPECT_EQ(chain(), before);
    EXPECT_FALSE(call21(0x4D00));
    EXPECT_EQ(reg(EAX) & 0xFFFF, 7u);
    // Reading the exit code does not use it up; a second call returns 7 again.
    EXPECT_FALSE(call21(0x4D00));
    EXPECT_EQ(reg(EAX) & 0xFFFF, 7u);
    EXPECT_EQ(machine->state.load(), 0u);
}

TEST_F(loader_test, copying_an_environment_stops_at_the_end_of_its_segment)
{
    boot_dos();
    // Filling all 64 KB with 'x' leaves no empty string to end the environment, so the copy has to
    // stop at the segment's end. The unfinished run of 'x' is dropped, as is FOO, which has no
    // '='; of the two A entries the later one wins.
    cpu().memory_fill(0x40000, 'x', 0x10000, false);
    put_bytes(0x40000, std::string("B=2\0A=1\0A=3\0FOO\0", 16));
    const uint16_t copy = dos().copy_environment(0x4000, "C:\\P.EXE");
    std::string bytes;
    for (uint32_t k = 0; k < 20; ++k)
        bytes += char(byte(copy * 16u + k));
    EXPECT_EQ(bytes, std::string("A=3\0B=2\0\0\1\0C:\\P.EXE\0", 20));
}

TEST_F(loader_test, exec_from_a_drive_above_d_starts_at_its_root)
{
    fs_test::temp_folder_t e_folder;
    drives.mount("E:", e_folder.root, "", 0, false);
    boot_dos();
    ASSERT_EQ(launch(tiny_mz()), "");
    push_interrupt_frame();
    // Drives count from 0 for A:, so 4 selects E:.
    reg(EDX) = 4;
    call21(0x0E00);
    ASSERT_EQ(dos().current_drive, 'E');
    const std::vector<uint8_t> child = tiny_mz();
    fs_test::write_host_file(e_folder / "CHILD.EXE", std::string(child.begin(), child.end()));
    const uint16_t parent = dos().current_psp;
    name("CHILD.EXE");
    exec_block(0, "");
    call21(0x4B00);
    EXPECT_NE(dos().current_psp, parent);
    EXPECT_EQ(dos().current_drive, 'E');
    // Index 2 is C:, whose directory must not be touched by a start from E:.
    EXPECT_EQ(dos().current_directories[2].text(), "C:\\");
}

TEST_F(loader_test, the_first_program_or_a_damaged_parent_stops_the_machine)
{
    for (bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged parent" : "first program");
        boot_dos();
        ASSERT_EQ(launch(tiny_mz()), "");
        uint16_t program = dos().current_psp;
        // After the first program all its blocks are free and the chain is as it was at boot. With
        // a damaged parent, only the child's blocks go and the parent's remain.
        const std::string left = damaged ? chain() : "0800:0008:0100 0901:0008:0026 0928:0902:0002 092B:0902:0002 092E:0000:96D1";
        if (damaged) {
            push_interrupt_frame();
            put("CHILD.EXE", tiny_mz());
            name("CHILD.EXE");
            exec_block(0, "");
            call21(0x4B00);
            // Clears the INT 20h instruction that opens the parent's PSP, which is the damage that
            // keeps the child from returning to it.
            set_word(program * 16u, 0);
            program = dos().current_psp;
        }
        seg(i386::SS, uint16_t(program + 0x10));
        reg(ESP) = 0x100;
        const uint64_t count = cpu().instruction_count;
        EXPECT_TRUE(child_exits(3));
        // State 3 means the program ended and is not its exit code; the two merely have the same
        // value here.
        EXPECT_EQ(machine->state.load(), 3u);
        EXPECT_EQ(cpu().instruction_count, count + 1000000);
        EXPECT_EQ(dos().current_psp, dos().root_psp);
        EXPECT_TRUE(dos().pending_job.valid());
        EXPECT_EQ(dos().exit_code, 3);
        EXPECT_EQ(chain(), left);
    }
}

} // namespace
} // namespace dos_test
