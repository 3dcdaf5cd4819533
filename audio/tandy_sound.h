#pragma once

#include <string>
#include <vector>

class system_t;
namespace i386 {
class i386_t;
}

// The Tandy 1000's SN76496 at port C0h.
class tandysound_t {
public:
    explicit tandysound_t(system_t&) {}

    void install_io(i386::i386_t&) { calls.push_back("install_io"); }

    std::vector<std::string> calls;
};
