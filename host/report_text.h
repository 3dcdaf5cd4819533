#pragma once

// The texts of error reports and the wait for a last-resort report.

#include "lib/string.h"

#include <atomic>
#include <cstdint>

struct report_fields_t {
    uint32_t uid = 0;
    const char* build_date = __DATE__;
    uint8_t sdl_major = 0, sdl_minor = 0, sdl_patch = 0;
    const char* variant = nullptr;  // null or empty: no "descvar"
    const char* message = "";
};

inline constexpr const char* program_version = "2.1.1";
#if defined(__aarch64__)
inline constexpr const char* program_architecture = "ARM64";
#else
inline constexpr const char* program_architecture = "x64";
#endif

// The report document: one object of string members in a fixed order,
// ending with "}" and no line end.
zul::string_t<char> report_document(const report_fields_t& fields);

// "Unhandled access violation at PC=...": the fault, the sixteen general
// registers in encoding order, four to a line, then the back trace.
zul::string_t<char> access_violation_text(uint64_t pc, uint64_t address, bool write, const uint64_t* registers,
                                          const char* trace);

// Shows "Logging error... %c" on standard error until `done` is set or
// `seconds` have passed, then "Done". Safe inside a signal handler.
void wait_for_report(const std::atomic<bool>& done, int seconds = 5);
