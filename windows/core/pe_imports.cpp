// Import binding: every import address table slot of an image gets the
// address of its export, in the emulated DLLs or in the game's own DLLs,
// which are loaded as they are needed.

#include "windows/core/windows_process.h"

#include "cpu/guest_access.h"
#include "cpu/i386.h"
#include "lib/exception.h"

#include <cstdlib>

namespace windows {

namespace {

constexpr uint32_t descriptor_size = 20;
constexpr uint32_t by_ordinal = 0x80000000;
constexpr uint32_t ordinal_mask = 0x7FFF;
// A chain of forwarders longer than this is taken for a loop.
constexpr int forwarder_hops = 8;
constexpr uint32_t export_directory = 0;

// The NUL-terminated text at an RVA; the NUL must lie inside the image.
zul::string_t<char> image_text(const module_t& module, uint64_t rva)
{
    zul::safe_buffer_t image(module.image.host, module.image.size);
    image.set_position(rva);
    zul::string_t<char> text;
    image.read_cstring(text);
    return text;
}

// A DLL name as imports and forwarders give it: ".dll" when it has no
// extension.
dospath_t dll_name(zul::string_t<char> text)
{
    if (text.find('.') < 0)
        text += ".dll";
    return dospath_t(text.c_str());
}

// An export whose address lies inside the exporter's own export directory is forwarder text, not
// code. With a base of 10000000h and a directory of 200h bytes at 5000h, 100051FFh is a forwarder
// and 10005200h is not. Emulated modules are taken to have none.
bool is_forwarder(const module_t& exporter, uint32_t address)
{
    if (exporter.emulated || exporter.directories.size() <= export_directory)
        return false;
    const module_t::directory_t& exports = exporter.directories[export_directory];
    const uint32_t rva = address - exporter.base();
    // The end is summed in 64 bits, so a directory near 4 GiB cannot wrap to a small bound.
    return rva >= exports.rva && uint64_t(rva) < uint64_t(exports.rva) + exports.size;
}

void write_slot(i386::i386_t& cpu, uint32_t address, uint32_t value)
{
    if (cpu.flat)
        i386::guest_write<32, 4>(cpu, address, value);
    else
        i386::guest_write<32, 0>(cpu, address, value);
}

} // namespace

void windows_process_t::pe_bind_imports(module_t& module, zul::safe_buffer_t span)
{
    load_journal_t journal;
    bind_imports(module, span, journal);
}

// Modules already in the map are tried first. pe_map enters a module there before binding its
// imports, so DLLs that import each other find one another instead of loading again without end.
module_t* windows_process_t::find_or_load_dll(const dospath_t& name, load_journal_t& journal)
{
    for (const auto& [handle, candidate] : modules)
        if (candidate->path.ends_with(name.c_str()))
            return candidate.get();
    try {
        return pe_load(name, 0, journal);
    } catch (const image_nesting_error_t&) {
        // Caught ahead of the general handler: nesting too deep ends the whole load and is not
        // reported as a DLL that was not found.
        throw;
    } catch (const zul::string_exception_t&) {
        // The inner pe_load has already taken back the modules it added; callers see only a null.
        return nullptr;
    }
}

// Returns the final address, or 0 when a DLL, a name or an ordinal along the chain is not found.
// For "NTDLL.RtlAllocateHeap" it finds or loads NTDLL.dll and looks up RtlAllocateHeap there, then
// tests that address in turn.
uint32_t windows_process_t::follow_forwarders(const module_t* exporter, uint32_t address, load_journal_t& journal)
{
    for (int hop = 0; address != 0 && is_forwarder(*exporter, address); ++hop) {
        // Hops 0 to 7 follow eight forwarders; an address that is still one after them counts as
        // missing.
        if (hop == forwarder_hops)
            return 0;
        // "DLL.name" or "DLL.#ordinal", split at the last '.'.
        const zul::string_t<char> text = image_text(*exporter, address - exporter->base());
        const size_t dot = text.rfind('.');
        if (dot == text.npos)
            return 0;
        exporter = find_or_load_dll(dll_name(text.substr(0, int32_t(dot))), journal);
        if (!exporter)
            return 0;
        const zul::string_t<char> target = text.substr(int32_t(dot) + 1);
        if (!target.empty() && target[0] == '#')
            address = exporter->find_ordinal(uint16_t(std::strtoul(target.c_str() + 1, nullptr, 10)));
        else
            address = exporter->find_export(target);
    }
    return address;
}

void windows_process_t::bind_imports(module_t& module, zul::safe_buffer_t span, load_journal_t& journal)
{
    // Unresolved imports are gathered over all descriptors and thrown as one message at the end,
    // while a DLL that cannot be loaded throws at once.
    zul::string_t<char> missing;
    const uint32_t base = module.base();
    const uint64_t image_size = module.image.size;
    while (span.position() < span.size()) {
        const zul::safe_buffer_t descriptor = span.read_subset(descriptor_size);
        const uint32_t lookup_rva = descriptor.get<uint32_t>(0);
        const uint32_t forwarder_chain = descriptor.get<uint32_t>(8);
        const uint32_t name_rva = descriptor.get<uint32_t>(12);
        const uint32_t table_rva = descriptor.get<uint32_t>(16);
        if (name_rva == 0 || table_rva == 0)
            break;
        const dospath_t dll = dll_name(image_text(module, name_rva));
        module_t* exporter = find_or_load_dll(dll, journal);
        if (!exporter)
            throw zul::string_exception_t("Unable to locate DLL %s", dll.c_str());
        if (forwarder_chain != 0 && forwarder_chain != 0xFFFFFFFF)
            throw zul::string_exception_t("Unable to process import forwarder from %s.dll", dll.c_str());

        // Without a lookup table the entries stand in the address table
        // itself, each read before its slot is written.
        const uint32_t first = lookup_rva ? lookup_rva : table_rva;
        // Skips a table outside the image and keeps the subtraction below from wrapping; the DLL
        // stays loaded.
        if (first >= image_size)
            continue;
        const zul::safe_buffer_t lookup(module.image.host + first, image_size - first);
        for (uint64_t slot = 0; 4 * slot + 4 <= lookup.size(); ++slot) {
            const uint32_t entry = lookup.get<uint32_t>(4 * slot);
            if (entry == 0)
                break;
            // The write goes through the CPU's accessors, which know nothing of the image's end,
            // so the slot is checked here. For a table at 3000h, slot 2 ends at 300Ch and is
            // written at base + 3008h.
            const uint64_t slot_end = uint64_t(table_rva) + 4 * slot + 4;
            if (slot_end > image_size)
                throw zul::safe_buffer_error_t("Out of bounds (%llu is past %llu)", (unsigned long long)slot_end,
                                               (unsigned long long)image_size);
            uint32_t address;
            if (entry & by_ordinal) {
                const uint16_t ordinal = uint16_t(entry & ordinal_mask);
                address = follow_forwarders(exporter, exporter->find_ordinal(ordinal), journal);
                if (address == 0)
                    missing.append_format("Missing implementation for ordinal %d in %s\n", int(ordinal), dll.c_str());
            } else {
                // The entry points to a 16-bit hint, which the lookup does not use; the name
                // follows it.
                const zul::string_t<char> name = image_text(module, uint64_t(entry) + 2);
                address = follow_forwarders(exporter, exporter->find_export(name), journal);
                if (address == 0)
                    missing.append_format("Missing implementation for %s in %s\n", name.c_str(), dll.c_str());
            }
            write_slot(*cpu, base + uint32_t(slot_end - 4), address);
        }
    }
    if (!missing.empty())
        throw zul::string_exception_t("%s", missing.c_str());
}

} // namespace windows
