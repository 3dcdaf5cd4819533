// libFuzzer target: guest names and command lines. The first byte picks the
// service: INT 21h AH=29h on a DOS machine with AL the second byte, over the
// text at 2000:0000 with its zero or, without one, up to its segment's end;
// or AH=3Ch or 3Dh on an FM Towns machine, whose names are Shift_JIS. C: is
// a folder three levels down in the test's own; each level above holds a
// file OUT.TXT. A file appearing outside C:'s folder, or one of the OUT.TXT
// files opened, is a fault, as are a crash, a sanitizer report and a hang.

#include "tests/dos/dos_fixture.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

namespace stdfs = std::filesystem;
using dos_test::EBX;
using dos_test::ECX;
using dos_test::EDI;
using dos_test::ESI;

const char outside_text[] = "outside";

struct world_t : dos_test::dos_fixture_t {
    explicit world_t(osenv_t osenv)
    {
        inner = folder.root / "a" / "b" / "c";
        stdfs::create_directories(inner);
        for (const stdfs::path& level : {folder.root, folder.root / "a", folder.root / "a" / "b"})
            fs_test::write_host_file(level / "OUT.TXT", outside_text);
        drives.clear();
        drives.mount("C:", inner, "", 0, false);
        drives.set_current_directory("C:\\");
        boot_dos(osenv);
    }
    void TestBody() override {}

    // Everything under the test's folder is C:'s folder, a level on the way
    // to it, or an OUT.TXT of such a level.
    bool nothing_outside()
    {
        for (auto it = stdfs::recursive_directory_iterator(folder.root); it != stdfs::recursive_directory_iterator();
             ++it) {
            const stdfs::path relative = stdfs::relative(it->path(), folder.root);
            const std::string text = relative.generic_string();
            if (text.starts_with("a/b/c/") || text == "a" || text == "a/b" || text == "a/b/c")
                continue;
            if (relative.filename() == "OUT.TXT" && (text == "OUT.TXT" || text == "a/OUT.TXT" || text == "a/b/OUT.TXT"))
                continue;
            return false;
        }
        return true;
    }
    // Reads the opened file's first bytes and closes it; false when they
    // are an OUT.TXT's.
    bool handle_is_inside(uint16_t handle)
    {
        reg(EBX) = handle;
        reg(ECX) = sizeof outside_text;
        seg(i386::DS, 0x2200);
        reg(dos_test::EDX) = 0;
        const bool read = !call21(0x3F00);
        const bool outside = read && std::string(reinterpret_cast<const char*>(cpu().ram + 0x22000),
                                                 sizeof outside_text - 1) == outside_text;
        reg(EBX) = handle;
        call21(0x3E00);
        return !outside;
    }
    void clear_inner()
    {
        for (const auto& entry : stdfs::directory_iterator(inner))
            stdfs::remove_all(entry.path());
    }

    void run(const uint8_t* data, const std::string& text)
    {
        const uint8_t service = data[0] % 3;
        push_interrupt_frame();
        try {
            if (service == 0) {
                const uint16_t offset = (data[0] & 4) && text.size() <= 0x10000 ? uint16_t(0x10000 - text.size()) : 0;
                put_bytes(0x20000 + offset, offset ? text : text + std::string(1, '\0'));
                seg(i386::DS, 0x2000);
                reg(ESI) = offset;
                seg(i386::ES, 0x2100);
                reg(EDI) = 0;
                call21(uint16_t(0x2900 | data[1]));
            } else {
                name(text);
                reg(ECX) = 0;
                if (!call21(uint16_t(service == 1 ? 0x3C00 : 0x3D00 | (data[1] & 3)))) {
                    if (!handle_is_inside(uint16_t(reg(i386::EAX))))
                        __builtin_trap();
                }
                if (!nothing_outside())
                    __builtin_trap();
                clear_inner();
            }
        } catch (const zul::string_exception_t&) {
        }
    }

    stdfs::path inner;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static world_t dos_world(osenv_t::dos);
    static world_t towns_world(osenv_t::fmtowns);
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    world_t& world = data[0] % 3 == 0 ? dos_world : towns_world;
    world.run(data, text);
    return 0;
}
