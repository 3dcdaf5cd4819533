// dinput.dll and the IDirectInput, IDirectInputDevice and
// IDirectInputDevice2 bodies: three fixed devices in the standard data
// formats only, their state and buffered events in the guest's structures.

#include "windows/core/errors.h"
#include "windows/core/guid.h"
#include "windows/core/handle_table.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/mm/com_object_as.h"
#include "windows/mm/directinput.h"
#include "windows/mm/joystick_reading.h"
#include "windows/user/window.h"

#include "host_port/os_interface.h"
#include "board/system.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace windows {

namespace {

constexpr uint32_t di_ok = 0;
// SetDataFormat's own failure code for an object size it does not take,
// not E_FAIL.
constexpr uint32_t set_data_format_failure = 0x80000000;

constexpr uint32_t discl_exclusive = 1, discl_nonexclusive = 2;
constexpr uint32_t digdd_peek = 1;
// Eleven 32-bit fields, the length of the array that IDID_GetCapabilities fills.
constexpr uint32_t dwsize_devcaps = 44;
// DirectInput passes its predefined properties as these small numbers in place of a GUID's
// address.
constexpr uint32_t prop_buffersize = 1, prop_axismode = 2, prop_range = 4;

constexpr guid_t guid_sys_keyboard{0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr guid_t guid_sys_mouse{0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr guid_t iid_device2{0x5944E682, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// The made-up family of the emulated DirectX objects: 05 to 07 the three
// devices, 08 their product.
constexpr guid_t emulated_guid(uint8_t last)
{
    return {0x12345678, 0x9ABC, 0xDEF0, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, last}};
}

// What sets the three devices apart: the name and type they are enumerated with, and the object
// count and state size that IDID_SetDataFormat demands of the guest.
struct kind_info_t {
    const char* name;
    uint32_t device_type;
    uint32_t objects, data_size;
    const char* format_error;
};

const kind_info_t& info_of(di_device_t::kind_t kind)
{
    static const kind_info_t kinds[3] = {
        {"VELMOX Keyboard", 0x0403, 256, 256, "Unexpected format for IDirectInput keyboard"},
        {"VELMOX Mouse", 0x0202, 7, 16, "Unexpected format for IDirectInput mouse"},
        {"VELMOX Joystick", 0x0204, 44, 80, "Unexpected format for IDirectInput joystick"},
    };
    // The kinds count from 1, so the table's order must follow kind_t.
    return kinds[kind - 1];
}

void put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

} // namespace

uint32_t windows_process_t::DirectInputCreateA(uint32_t, uint32_t, uint32_t lplpDirectInput, uint32_t)
{
    const live_handle_t<directinput_t> object = handles->create<directinput_t>();
    if (!object)
        return e_outofmemory;
    return give_com_object(lplpDirectInput, "IDirectInput", object.handle());
}

uint32_t windows_process_t::IDI_Release(uint32_t self)
{
    com_release(self, nullptr);
    return 0;
}

uint32_t windows_process_t::IDI_CreateDevice(uint32_t self, uint32_t rguid, uint32_t lplpDirectInputDevice, uint32_t)
{
    const live_handle_t<directinput_t> object = com_object_as<directinput_t>(self);
    if (!object)
        return e_invalidarg;
    const guid_t guid = read_guid(rguid);
    // A device can be named by its system GUID or by the emulated one that IDI_EnumDevices
    // reports; the joystick has only the latter.
    di_device_t::kind_t kind;
    if (guid_equal(guid, guid_sys_keyboard) || guid_equal(guid, emulated_guid(5)))
        kind = di_device_t::keyboard;
    else if (guid_equal(guid, guid_sys_mouse) || guid_equal(guid, emulated_guid(6)))
        kind = di_device_t::mouse;
    else if (guid_equal(guid, emulated_guid(7)))
        kind = di_device_t::joystick;
    else
        machine->fatal_error("IDirectInput::CreateDevice, unknown GUID: %s\n", guid_to_string(guid).c_str());
    const live_handle_t<di_device_t> device = handles->create<di_device_t>(object, kind);
    if (!device)
        return e_outofmemory;
    // The parent lists the device before the guest gets its interface; di_device_t::close is what
    // takes it off the list again.
    object->devices.push_back(device);
    return give_com_object(lplpDirectInputDevice, "IDirectInputDevice", device.handle());
}

// Reports the three devices to the guest's callback one after another, whatever device type or
// flags the caller asked for.
uint32_t windows_process_t::IDI_EnumDevices(uint32_t self, uint32_t, uint32_t lpCallback, uint32_t pvRef, uint32_t)
{
    const live_handle_t<directinput_t> object = com_object_as<directinput_t>(self);
    if (!object)
        return e_invalidarg;
    for (const di_device_t::kind_t kind : {di_device_t::keyboard, di_device_t::mouse, di_device_t::joystick}) {
        const kind_info_t& info = info_of(kind);
        // A DIDEVICEINSTANCEA: size, two GUIDs and the type fill 40 bytes, then come two names of
        // 260 bytes at 40 and 300, and 20 bytes that stay zero. The zero fill also terminates the
        // names, which are copied without their NUL.
        std::array<uint8_t, 580> instance{};
        put32(&instance[0], 580);
        // The kinds 1 to 3 become the last bytes 5 to 7, the same GUIDs that IDI_CreateDevice
        // accepts.
        const guid_t instance_guid = emulated_guid(uint8_t(4 + kind));
        const guid_t product_guid = emulated_guid(8);
        std::memcpy(&instance[4], &instance_guid, 16);
        std::memcpy(&instance[20], &product_guid, 16);
        put32(&instance[36], info.device_type);
        std::memcpy(&instance[40], info.name, std::strlen(info.name));
        std::memcpy(&instance[300], info.name, std::strlen(info.name));
        uint32_t answer;
        {
            // The structure is on the guest stack only while the callback runs, so a guest that
            // wants to keep it must copy it.
            guest_stack_buffer_t block(*cpu, 580, instance.data(), 580, false);
            const uint32_t arguments[2] = {block.address(), pvRef};
            answer = call_guest32(lpCallback, arguments, 2);
        }
        // 0 is DIENUM_STOP, the callback's request to end the enumeration.
        if (answer == 0 && kind != di_device_t::joystick)
            break;
    }
    return di_ok;
}

uint32_t windows_process_t::IDID_QueryInterface(uint32_t self, uint32_t riid, uint32_t ppvObj)
{
    const live_handle_t<di_device_t> device = com_object_as<di_device_t>(self);
    if (!device)
        return e_invalidarg;
    if (!guid_equal(read_guid(riid), iid_device2))
        return e_nointerface;
    // The second interface is made on the same device handle, so both see one queue, one state and
    // one acquisition.
    return new_com_interface(ppvObj, "IDirectInputDevice2", device.handle(), 2) ? di_ok : e_outofmemory;
}

uint32_t windows_process_t::IDID_Release(uint32_t self)
{
    const live_handle_t<di_device_t> device = com_object_as<di_device_t>(self);
    if (!device)
        return e_invalidarg;
    com_release(self, nullptr);
    return 0;
}

uint32_t windows_process_t::IDID_GetCapabilities(uint32_t self, uint32_t lpDIDevCaps)
{
    const live_handle_t<di_device_t> device = com_object_as<di_device_t>(self);
    if (!device)
        return e_invalidarg;
    // The DIDEVCAPS fields by index: 0 size, 2 device type, 3 axes, 4 buttons, 5 POVs, 8 to 10 the
    // revisions and driver version. The rest stay 0.
    std::array<uint32_t, 11> caps{};
    caps[0] = dwsize_devcaps;
    caps[2] = info_of(device->kind).device_type;
    switch (device->kind) {
    case di_device_t::keyboard: caps[4] = 256; break;
    case di_device_t::mouse:
        caps[3] = 2;
        caps[4] = 4;
        break;
    case di_device_t::joystick:
        caps[3] = owner->joystick_axes;
        caps[4] = owner->joystick_buttons;
        caps[5] = owner->joystick_hats;
        break;
    }
    caps[8] = caps[9] = caps[10] = 256;
    uint32_t size = 0;
    read_guest(lpDIDevCaps, &size, 4);
    // The caller's own size limits the copy, so a shorter, older structure is not overrun: one of
    // 24 bytes gets the fields up to the POV count.
    write_guest(lpDIDevCaps, caps.data(), std::min(size, dwsize_devcaps));
    return di_ok;
}

live_handle_t<di_device_t> windows_process_t::di_property_device(uint32_t self, uint32_t rguidProp)
{
    live_handle_t<di_device_t> device = com_object_as<di_device_t>(self);
    // A value past the predefined numbers is the address of a GUID.
    if (device && rguidProp >= 0x10001)
        read_guid(rguidProp);
    return device;
}

uint32_t windows_process_t::IDID_GetProperty(uint32_t self, uint32_t rguidProp, uint32_t pdiph)
{
    const live_handle_t<di_device_t> device = di_property_device(self, rguidProp);
    if (!device)
        return e_invalidarg;
    // dwSize, dwHeaderSize, dwObj, dwHow, then the data.
    std::array<uint32_t, 6> property{};
    // The whole 16-byte header is read first because it is written back together with the data;
    // dwObj and dwHow thus return unchanged.
    read_guest(pdiph, property.data(), 16);
    // The header and one value; only the range, with its minimum and maximum, needs 24 bytes.
    uint32_t length = 20;
    switch (rguidProp) {
    case prop_buffersize: property[4] = device->buffer_size; break;
    // DirectInput's axis mode is 0 for absolute and 1 for relative, the reverse of the flag kept
    // here.
    case prop_axismode: property[4] = 1 - device->absolute_axes; break;
    case prop_range:
        property[4] = 0;
        property[5] = 65535;
        length = 24;
        break;
    default:
        machine->fatal_error("IDID_GetProperty: Getting unsupported property %d (how=%d, offs=%d)\n", rguidProp,
                             property[3], property[2]);
    }
    write_guest(pdiph, property.data(), std::min(property[0], length));
    return di_ok;
}

uint32_t windows_process_t::IDID_SetProperty(uint32_t self, uint32_t rguidProp, uint32_t pdiph)
{
    const live_handle_t<di_device_t> device = di_property_device(self, rguidProp);
    if (!device)
        return e_invalidarg;
    // A structure too short to hold dwData reads it as 0.
    std::array<uint32_t, 6> property{};
    // The first read fetches only dwSize, which then bounds the second; the cap of 24 protects the
    // local array when the guest gives a larger size.
    read_guest(pdiph, property.data(), 4);
    read_guest(pdiph, property.data(), std::min<uint32_t>(property[0], 24));
    log(log_api, "   dataSize=%d dword=%Xh\n", property[0], property[4]);
    if (rguidProp == prop_buffersize) {
        // A smaller capacity takes effect at once and drops the oldest events: with 10 queued and
        // a new size of 4, the last 4 remain. A size of 0 empties the queue and ends buffering.
        // Properties other than these two are accepted without effect.
        device->buffer_size = property[4];
        device->trim_events();
    } else if (rguidProp == prop_axismode) {
        device->absolute_axes = property[4] == 0;
    }
    return di_ok;
}

uint32_t windows_process_t::IDID_Acquire(uint32_t self)
{
    const live_handle_t<di_device_t> device = com_object_as<di_device_t>(self);
    if (!device)
        return e_invalidarg;
    // Key events and mouse readings find their device through the active window, so a keyboard or
    // mouse without a window would get none. A guest that never set a cooperative level is
    // therefore tied to the window active now, without exclusive use.
    if (!device->window) {
        if (const live_handle_t<wnd_t> active = owner->thread_active_window())
            IDID_SetCooperativeLevel(self, active.handle(), discl_nonexclusive);
    }
    device->set_acquired(true);
    return di_ok;
}

uint32_t windows_process_t::IDID_Unacquire(uint32_t self)
{
    const live_handle_t<di_device_t> device = com_object_as<di_device_t>(self);
    if (!device)
        return e_invalidarg;
    // The key table belongs to the process, not to the device. Clearing it makes the next down
    // event of a key still held count as a change again.
    if (device->kind == di_device_t::keyboard)
        directinput_key_state.fill(0);
    device->set_acquired(false);
    return di_ok;
}

uint32_t windows_process_t::IDID_SetCooperativeLevel(uint32_t self, uint32_t hwnd, uint32_t dwFlags)
{
    const live_handle_t<di_device_t> device = com_object_as<di_device_t>(self);
    if (!device)
        return e_invalidarg;
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hwnd);
    if (!window)
        return e_invalidarg;
    // The tie runs both ways: the device holds its window, and the window holds the latest mouse
    // and keyboard tied to it, which di_key_event and di_poll_mouse look up. A joystick needs no
    // link back, since IDID2_Poll reads the host for it directly.
    device->window = window;
    device->cooperative_flags = dwFlags;
    if (device->kind == di_device_t::mouse)
        window->di_mouse = device;
    else if (device->kind == di_device_t::keyboard)
        window->di_keyboard = device;
    return di_ok;
}

uint32_t windows_process_t::IDID_GetDeviceState(uint32_t self, uint32_t cbData, uint32_t lpvData)
{
    const live_handle_t<di_device_t> device = com_object_as<di_device_t>(self);
    if (!device)
        return e_invalidarg;
    const input_state_t& current = device->current;
    switch (device->kind) {
    case di_device_t::joystick: {
        // The joystick state is written whole, so its size must match exactly; mouse and keyboard
        // states are cut to cbData instead.
        if (cbData != 80)
            machine->fatal_error("IDID_GetDeviceState: unsupported joystick size %d", cbData);
        // Eight axes fill bytes 0 to 31, four POVs 32 to 47 and 32 buttons 48 to 79, one byte
        // each.
        std::array<uint8_t, 80> state{};
        for (uint32_t axis = 0; axis < 8; ++axis)
            put32(&state[4 * axis], axis_value(current.axes[axis]));
        for (uint32_t hat = 0; hat < 4; ++hat)
            put32(&state[32 + 4 * hat], di_hat_to_pov[current.hats[hat] & 15]);
        for (uint32_t button = 0; button < 32; ++button)
            state[48 + button] = current.buttons >> button & 1 ? di_device_t::pressed : 0;
        write_guest(lpvData, state.data(), 80);
        break;
    }
    case di_device_t::mouse: {
        // Reading the state takes the motion: a relative mouse that has not moved since answers 0,
        // 0 next time. The same call also queues the motion as buffered events. It leaves
        // `current` alone, so the reference used for the buttons below stays valid.
        const auto [x, y] = device->feed_mouse_motion(uint32_t(owner->elapsed_ms()), owner->display_mode.width,
                                                      owner->display_mode.height);
        std::array<uint8_t, 16> state{};
        put32(&state[0], uint32_t(x));
        put32(&state[4], uint32_t(y));
        for (uint32_t button = 0; button < 4; ++button)
            state[12 + button] = current.buttons >> button & 1 ? di_device_t::pressed : 0;
        write_guest(lpvData, state.data(), std::min<uint32_t>(cbData, 16));
        break;
    }
    // Indexed by scan code, with 80h for a key that is down, as di_key_event maintains it.
    case di_device_t::keyboard: write_guest(lpvData, directinput_key_state.data(), std::min<uint32_t>(cbData, 256)); break;
    }
    return di_ok;
}

uint32_t windows_process_t::IDID_GetDeviceData(uint32_t self, uint32_t cbObjectData, uint32_t rgdod,
                                               uint32_t pdwInOut, uint32_t dwFlags)
{
    const live_handle_t<di_device_t> device = com_object_as<di_device_t>(self);
    if (!device)
        return e_invalidarg;
    uint32_t count = 0;
    if (pdwInOut)
        read_guest(pdwInOut, &count, 4);
    log(log_api, "   devicetype=%d count=%d\n", uint32_t(device->kind), count);
    // The two sizes of DIDEVICEOBJECTDATA, without and with uAppData. As app_data is the last
    // field of object_data_t, copying the first 16 bytes of an event gives the shorter form.
    if (cbObjectData != 16 && cbObjectData != 20)
        machine->fatal_error("IDirectInputDevice::GetDeviceData called with wrong data size");
    const bool peek = dwFlags & digdd_peek;
    std::deque<di_device_t::object_data_t>& events = device->events;
    if (rgdod == 0) {
        const uint32_t queued = uint32_t(events.size());
        if (!peek)
            events.clear();
        return queued;
    }
    // Motion becomes events only when the guest asks for data, and only if X and Y both fit in the
    // request after what is queued: with 8 events waiting, a count of 10 takes it and a count of 9
    // does not. Motion not taken stays pending, because previous.axes has not moved.
    if (device->kind == di_device_t::mouse && uint32_t(events.size()) + 2 <= count)
        device->feed_mouse_motion(uint32_t(owner->elapsed_ms()), owner->display_mode.width, owner->display_mode.height);
    const uint32_t taken = std::min<uint32_t>(count, uint32_t(events.size()));
    for (uint32_t index = 0; index < taken; ++index) {
        const di_device_t::object_data_t& event = events[index];
        write_guest(rgdod + index * cbObjectData, &event, cbObjectData);
        log(log_api, "   Data: dwOfs=%Xh dwData=%Xh dwTimeStamp=%Xh dwSequence=%Xh uAppData=%Xh\n", event.offset,
            event.data, event.time_stamp, event.sequence, event.app_data);
    }
    // After a peek the events stay for the next call, including motion that was queued just above.
    if (!peek)
        events.erase(events.begin(), events.begin() + taken);
    // The guest's count changes from the room it offered to the number of events written.
    if (pdwInOut)
        write_guest(pdwInOut, &taken, 4);
    return di_ok;
}

uint32_t windows_process_t::IDID_SetDataFormat(uint32_t self, uint32_t lpdf)
{
    const live_handle_t<di_device_t> device = com_object_as<di_device_t>(self);
    if (!device)
        return e_invalidarg;
    // dwSize, dwObjSize, dwFlags, dwDataSize, dwNumObjs, rgodf.
    std::array<uint32_t, 6> format;
    read_guest(lpdf, format.data(), 24);
    log(log_api, "    size=%d objSize=%d flags=%Xh datasize=%d numobjs=%d\n", format[0], format[1], format[2],
        format[3], format[4]);
    if (format[1] != 16)
        return set_data_format_failure;
    const kind_info_t& info = info_of(device->kind);
    // The loop only logs the object entries; the double bound keeps a huge count from the guest
    // from running past the number the device has.
    for (uint32_t index = 0; index < format[4] && index < info.objects; ++index) {
        std::array<uint32_t, 4> object;
        read_guest(format[5] + 16 * index, object.data(), 16);
        log(log_api, "      %3d: %4Xh %Xh %Xh\n", index, object[1], object[2], object[3]);
    }
    // Only the totals are compared, not the offsets of single objects: a mouse has 3 axes and 4
    // buttons in 16 bytes, a joystick 8 axes, 4 POVs and 32 buttons (44) in 80. Nothing is stored,
    // because IDID_GetDeviceState writes these fixed layouts.
    if (format[4] != info.objects || format[3] != info.data_size)
        machine->fatal_error("%s", info.format_error);
    return di_ok;
}

uint32_t windows_process_t::IDID2_CreateEffect(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)
{
    // No force feedback.
    return e_invalidarg;
}

uint32_t windows_process_t::IDID2_Poll(uint32_t self)
{
    const live_handle_t<di_device_t> device = com_object_as<di_device_t>(self);
    if (!device)
        return e_invalidarg;
    // The joystick's state and events advance on this call; IDID_GetDeviceState repeats the last
    // reading taken. For other kinds, or without acquisition, the call succeeds and does nothing.
    if (device->kind == di_device_t::joystick && device->acquired) {
        input_state_t reading;
        machine->host->joystick_read(&reading);
        device->feed_joystick(reading, uint32_t(owner->elapsed_ms()));
    }
    return di_ok;
}

void windows_process_t::di_key_event(uint8_t scan, bool down)
{
    const uint8_t now = down ? di_device_t::pressed : 0;
    // The table is updated even when no device listens. A repeated down event finds 80h already
    // there and stops here, so auto-repeat queues no further presses.
    if (std::exchange(directinput_key_state[scan], now) == now)
        return;
    const live_handle_t<wnd_t> active = owner->thread_active_window();
    // The scan code serves as the event's offset, because the keyboard state is one byte per key.
    if (active && active->di_keyboard && active->di_keyboard->acquired)
        active->di_keyboard->push_event(scan, now, uint32_t(owner->elapsed_ms()));
}

// Fills the reading for the caller in every case and returns whether the mouse was read in
// relative mode. That mode needs a device on the active window that is acquired, exclusive and set
// to relative axes.
bool windows_process_t::di_poll_mouse(input_state_t& reading)
{
    const live_handle_t<wnd_t> active = owner->thread_active_window();
    const live_handle_t<di_device_t> device = active ? active->di_mouse : live_handle_t<di_device_t>();
    const bool relative =
        device && device->acquired && (device->cooperative_flags & discl_exclusive) && !device->absolute_axes;
    machine->host->mouse_read(&reading, relative);
    // Readings are fed in before acquisition too; set_acquired then discards the events gathered
    // until that moment.
    if (device)
        device->feed_mouse(reading, uint32_t(owner->elapsed_ms()));
    return relative;
}

} // namespace windows
