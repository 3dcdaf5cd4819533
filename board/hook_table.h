#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

// The native services behind hook operands 0000h-00FFh: the BIOS, the video
// BIOS, the DOS kernel and the mouse driver. Each is entered where the
// machine makes its component, so the board names no device; an operand
// without a service is the guest calling something this machine lacks.
class hook_table_t {
public:
    using service_t = std::function<void()>;

    void set(uint8_t operand, service_t service) { services[operand] = std::move(service); }
    // False when the operand has no service.
    bool serve(uint8_t operand) const
    {
        const service_t& service = services[operand];
        if (!service)
            return false;
        service();
        return true;
    }

private:
    std::array<service_t, 256> services;
};
