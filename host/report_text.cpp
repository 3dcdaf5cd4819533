/*
 * Builds the texts of a crash or error report and shows progress on standard error while the
 * report is sent. report_document writes the fields as one JSON object, and access_violation_text
 * formats a fault with its registers and back trace. wait_for_report polls a flag that another
 * thread may set, up to a time limit.
 */
#include "host/report_text.h"

#include "lib/json_writer.h"

#include <ctime>
#include <unistd.h>

namespace {

#if defined(__aarch64__)
// The order must match the registers array given to access_violation_text, which pairs names and
// values by index.
constexpr const char* register_names[16] = {"X0", "X1", "X2",  "X3",  "X4",  "X5",  "X6",  "X7",
                                            "X8", "X9", "X10", "X11", "X12", "X13", "X14", "X15"};
#else
constexpr const char* register_names[16] = {"RAX", "RCX", "RDX", "RBX", "RSP", "RBP", "RSI", "RDI",
                                            "R8",  "R9",  "R10", "R11", "R12", "R13", "R14", "R15"};
#endif

void write_all(const char* text, size_t length)
{
    // A write may take only part of the text, so the loop continues from where it stopped and
    // gives up on an error.
    while (length > 0) {
        ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

double seconds_since(const timespec& start)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond difference may be negative: from 10.9 s to 12.1 s gives 2 - 0.8 = 1.2.
    return static_cast<double>(now.tv_sec - start.tv_sec) + static_cast<double>(now.tv_nsec - start.tv_nsec) * 1e-9;
}

}

zul::string_t<char> report_document(const report_fields_t& fields)
{
    zul::string_t<char> number;
    json_writer_t writer;
    writer.begin_object(nullptr);
    writer.write_item("uid", number.format("%u", fields.uid).c_str());
    writer.write_item("platform", "Linux");
    writer.write_item("architecture", program_architecture);
    writer.write_item("appver", program_version);
    writer.write_item("appdate", fields.build_date);
    writer.write_item("sdlver", number.format("%u.%u.%u", fields.sdl_major, fields.sdl_minor, fields.sdl_patch).c_str());
    // A null or empty variant leaves the item out.
    if (fields.variant && *fields.variant)
        writer.write_item("descvar", fields.variant);
    writer.write_item("msg", fields.message);
    writer.end_object();
    writer.finish();
    return writer.text;
}

zul::string_t<char> access_violation_text(uint64_t pc, uint64_t address, bool write, const uint64_t* registers,
                                          const char* trace)
{
    zul::string_t<char> text;
    text.format("Unhandled access violation at PC=%016llx address=%016llx (%s)\n", static_cast<unsigned long long>(pc),
                static_cast<unsigned long long>(address), write ? "write" : "read");
    // Reads 16 values, four to a row: the line break follows indexes 3, 7, 11 and 15.
    for (int i = 0; i < 16; ++i)
        text.append_format("%s=%016llx%c", register_names[i], static_cast<unsigned long long>(registers[i]),
                           i % 4 == 3 ? '\n' : ' ');
    text += trace;
    return text;
}

void wait_for_report(const std::atomic<bool>& done, int seconds)
{
    static constexpr char spinner[] = "|/-\\";
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (unsigned step = 0; !done.load() && seconds_since(start) < seconds; ++step) {
        char line[] = "Logging error... ?\r";
        // Index 17 is the question mark. The carriage return makes each pass overwrite the last,
        // and four passes of 100 ms turn the spinner once.
        line[17] = spinner[step % 4];
        write_all(line, sizeof line - 1);
        timespec pause{0, 100'000'000};
        nanosleep(&pause, nullptr);
    }
    // The spaces cover what remains of the spinner line.
    static constexpr char finished[] = "Done                 \n";
    write_all(finished, sizeof finished - 1);
}
