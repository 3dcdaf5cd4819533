// Log channels, console and status output, the fatal error and the ports
// that only log.

#include "board/system.h"

#include "cpu/i386.h"
#include "host_port/os_interface.h"

#include <algorithm>

namespace {

// Declared apart from its definition to carry the attribute, which has the compiler check the
// format string; the 0 says that the arguments come as a `va_list` and cannot be checked.
zul::string_t<char> vformat_text(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
zul::string_t<char> vformat_text(const char* format, va_list args)
{
    zul::string_t<char> text;
    text.append_vformat(format, args);
    return text;
}

// At level 1 a port logs this many reads and as many writes.
constexpr uint32_t port_log_cap = 16;

} // namespace

// Creates the channel on first use and returns the same one afterwards.
zul::logger_t* system_t::logger(const char* name)
{
    auto [entry, created] = loggers.try_emplace(name);
    if (created) {
        // The name points at the map's own key, so it does not depend on the caller's string.
        entry->second.name = entry->first.c_str();
        // This `printf` is the member below, so a new channel writes to the host console until its
        // `output` is replaced.
        entry->second.output = [this](const zul::string_t<char>& text) { printf("%s", text.c_str()); };
    }
    return &entry->second;
}

// Unlike `logger`, a lookup that fails creates nothing and returns null.
zul::logger_t* system_t::find_logger(const char* name)
{
    auto entry = loggers.find(name);
    return entry == loggers.end() ? nullptr : &entry->second;
}

void system_t::printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const zul::string_t<char> text = vformat_text(format, args);
    va_end(args);
    // The finished text goes through "%s", so that a percent sign in it is not taken as a format
    // again.
    host->console_printf("%s", text.c_str());
}

void system_t::show_status(int line, uint64_t duration, const char* format, ...)
{
    // A null format passes the host a null text for that line; the variable arguments are not
    // touched.
    if (!format) {
        host->show_status(line, 0, nullptr, nullptr);
        return;
    }
    va_list args;
    va_start(args, format);
    const zul::string_t<char> text = vformat_text(format, args);
    va_end(args);
    host->show_status(line, duration, nullptr, text.c_str());
}

void system_t::fatal_error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    zul::string_t<char> message = vformat_text(format, args);
    va_end(args);

    // The error is reported before the CPU dump and the host's fatal call comes last, so the
    // history and registers are already printed by then.
    host->report_error(message.c_str(), {});
    if (cpu) {
        const uint64_t entries = std::max(cpu->history_snapshots.size(), cpu->history_eips.size());
        // Limits the listing to instructions that have run: after five, with 256 entries, ages 4
        // down to 0 are printed.
        const uint32_t count = std::min<uint64_t>(entries, static_cast<uint32_t>(cpu->instruction_count));
        for (uint32_t age = count; age-- > 0;)
            printf("%s", cpu->history_string(age).c_str());
        if (cpu->instruction_count != 0)
            printf("%s", cpu->dump_registers(cpu->registers(), cpu->eip).c_str());
    }
    if (message.empty() || message.back() != '\n')
        message += '\n';
    host->fatal_error("%s", message.c_str());
}

void system_t::diagnostic(const char* line) { diagnostics.write(line); }

void system_t::log_port_access(uint32_t port, bool write, uint8_t value)
{
    // The command line stores lowered levels as signed bytes.
    const int8_t level = ports_log->level;
    if (level <= 0)
        return;
    zul::string_t<char> line;
    if (level == 1) {
        port_log_count_t& counts = port_log_counts[port];
        uint32_t& count = write ? counts.writes : counts.reads;
        // The seventeenth read of a port gives the notice. Its writes have their own count and are
        // still logged up to 16, but then stop without a second notice. Levels above 1 have no
        // cap.
        if (count == port_log_cap) {
            // One notice per port, whichever direction runs over first.
            if (!counts.notice_given) {
                counts.notice_given = true;
                line.format("Port %Xh: further accesses not logged\n", port);
                ports_log->output(line);
            }
            return;
        }
        ++count;
    }
    if (write)
        line.format("Port %Xh = %Xh\n", port, value);
    else
        line.format("Port %Xh read\n", port);
    ports_log->output(line);
}

uint8_t system_t::read_log(uint32_t port)
{
    log_port_access(port, false, 0);
    // All bits set, as a PC port with no device behind it usually reads.
    return 0xFF;
}

void system_t::write_log(uint32_t port, uint8_t value) { log_port_access(port, true, value); }
