#pragma once

#include <string>
#include <vector>

class system_t;
namespace i386 {
class i386_t;
}

// The CMS card (GameBlaster): two SAA1099 at 220h.
class cms_t {
public:
    explicit cms_t(system_t&) {}

    void install_io(i386::i386_t&) { calls.push_back("install_io"); }

    std::vector<std::string> calls;
};
