// wsock32 on a machine without a network: WSAStartup succeeds so that games
// probe on, but no socket is ever made, so nothing a guest sends can leave
// the machine. The Winsock error is the calling thread's own, apart from its
// Win32 last error.

#include "windows/core/thread.h"
#include "windows/core/windows_process.h"

#include <array>
#include <cstring>

namespace windows {

namespace {

constexpr uint32_t socket_error = 0xFFFFFFFF;
constexpr uint32_t wsaeinval = 10022, wsaenetdown = 10050;

// WSADATA of version 1.1, exactly its 400 bytes.
std::array<uint8_t, 400> wsa_data()
{
    std::array<uint8_t, 400> data{};
    const uint16_t version = 0x0101, max_sockets = 16, max_datagram = 4096;
    std::memcpy(&data[0], &version, 2);
    std::memcpy(&data[2], &version, 2);
    std::memcpy(&data[4], "Dummy WSA", 9);
    std::memcpy(&data[261], "Dummy Status", 12);
    std::memcpy(&data[390], &max_sockets, 2);
    std::memcpy(&data[392], &max_datagram, 2);
    return data;
}

} // namespace

uint32_t windows_process_t::WSAStartup(uint32_t, uint32_t lpWSAData)
{
    static const std::array<uint8_t, 400> data = wsa_data();
    write_guest(lpWSAData, data.data(), uint32_t(data.size()));
    return 0;
}

uint32_t windows_process_t::WSACleanup() { return 0; }

uint32_t windows_process_t::WSAGetLastError() { return calling_thread ? calling_thread->last_socket_error : 0; }

uint32_t windows_process_t::WSAAsyncSelect(uint32_t, uint32_t, uint32_t, uint32_t)
{
    if (calling_thread)
        calling_thread->last_socket_error = wsaeinval;
    return socket_error;
}

uint32_t windows_process_t::socket(uint32_t, uint32_t, uint32_t)
{
    if (calling_thread)
        calling_thread->last_socket_error = wsaenetdown;
    return socket_error;
}

uint32_t windows_process_t::closesocket(uint32_t) { return socket_error; }

uint32_t windows_process_t::htonl(uint32_t hostlong) { return __builtin_bswap32(hostlong); }

uint32_t windows_process_t::htons(uint32_t hostshort) { return __builtin_bswap16(uint16_t(hostshort)); }

uint32_t windows_process_t::ntohl(uint32_t netlong) { return htonl(netlong); }

uint32_t windows_process_t::ntohs(uint32_t netshort) { return htons(netshort); }

} // namespace windows
