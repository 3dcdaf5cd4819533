#pragma once

class system_t;

// Base of the PC devices and of the timer list: a device reads the machine's
// fields directly, so the base holds only the machine. The five hooks are the
// notifications a device may take; none of this machine's devices needs them
// yet, so their bodies do nothing.
class component_t {
public:
    explicit component_t(system_t& machine) : system(machine) {}
    component_t(const component_t&) = delete;
    component_t& operator=(const component_t&) = delete;
    virtual ~component_t() = default;

    virtual void on_reset() {}
    virtual void on_start() {}
    virtual void on_stop() {}
    virtual void on_pause() {}
    virtual void on_resume() {}

    system_t& system;
};
