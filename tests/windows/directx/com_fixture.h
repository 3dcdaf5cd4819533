#pragma once

// The kernel fixture's process with the COM stubs and vtables: a test makes
// guest COM objects in-process, or calls an interface's method as a guest
// does, through the stub in a vtable slot with `this` as the first dword.

#include "tests/windows/kernel/kernel_fixture.h"

#include "windows/core/comobj.h"
#include "windows/core/guid.h"
#include "windows/core/handle_table.h"

#include <cstring>
#include <string>
#include <vector>

namespace windows_test {

class com_fixture_t : public kernel_fixture_t {
protected:
    void SetUp() override
    {
        kernel_fixture_t::SetUp();
        process().create_com_stubs();
    }

    windows::handle_table_t& table() { return *environment().handle_table; }

    // The stub of vtable slot `slot` of the interface.
    uint32_t method(const char* interface_name, uint32_t slot)
    {
        const uint32_t vtable = process().com_classes.at(interface_name);
        uint32_t stub_address = 0;
        process().cpu->memory_read_block(reinterpret_cast<uint8_t*>(&stub_address), vtable + 4 * slot, 4, false);
        return stub_address;
    }

    // Calls slot `slot` of the vtable the guest object leads to, with
    // `self` and the arguments as a guest does; EAX, with `report` the
    // error that ended the run ("" when the call returned) and
    // `esp_after` ESP after the stub's return.
    uint32_t call_method(uint32_t self, uint32_t slot, std::vector<uint32_t> arguments)
    {
        uint32_t vtable = 0;
        process().cpu->memory_read_block(reinterpret_cast<uint8_t*>(&vtable), self, 4, false);
        uint32_t stub_address = 0;
        process().cpu->memory_read_block(reinterpret_cast<uint8_t*>(&stub_address), vtable + 4 * slot, 4, false);
        arguments.insert(arguments.begin(), self);
        return call_stub(stub_address, arguments);
    }

    uint32_t call_stub(uint32_t stub_address, const std::vector<uint32_t>& arguments)
    {
        const uint32_t eax = call_at(stub_address, arguments, return_address());
        esp_before = cpu().regs[i386::ESP];
        // The hook ended the slice; the stub's RET and the loop it returns to.
        if (report.empty())
            cpu().run(8);
        esp_after = cpu().regs[i386::ESP];
        return eax;
    }

    // A loop on itself (JMP $) in the buffer page's last two bytes.
    uint32_t return_address()
    {
        const uint32_t at = hole() - 2;
        *host(at) = 0xEB;
        *host(at + 1) = 0xFE;
        return at;
    }

    void put_guid(uint32_t address, const windows::guid_t& guid) { std::memcpy(host(address), &guid, 16); }

    uint32_t esp_before = 0;
    uint32_t esp_after = 0;
};

} // namespace windows_test
