/*
 * Checks the text and the length that the disassembler gives for single instructions. A table of
 * hand-written forms pins the exact text, and two further tests compare only lengths, against
 * recorded 80286 vectors and against objdump on random bytes. The tests share decode(), which runs
 * one instruction and reports how many bytes it consumed. Forms printed as placeholders are left
 * out of the length comparisons through excluded(). The vector and objdump tests skip themselves
 * when their data or tool is absent, and each requires a minimum number of comparisons.
 */
#include "cpu/disassembler.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lib/exception.h"

namespace i386 {
namespace {

struct decoded_t {
    std::string text;
    size_t length;
};

// Decodes only the first instruction in bytes; the buffer position afterwards is its length,
// prefixes included. Bytes that end too early surface as safe_buffer_error_t. The address matters
// for relative branches, whose targets are printed as absolute.
decoded_t decode(const std::vector<uint8_t>& bytes, uint8_t mode, uint32_t address = 0)
{
    zul::safe_buffer_t code(bytes.data(), bytes.size());
    zul::string_t<char> out;
    i386_disasm_t::disassemble(out, code, address, mode);
    return {out, size_t(code.position())};
}

// The two bits are the operand and address size bits, both set for 32-bit code. The low three
// bits, the segment override, are left at zero.
constexpr uint8_t code32 = 0x30, code16 = 0;

struct row_t {
    std::vector<uint8_t> bytes;
    uint8_t mode;
    uint32_t address;
    const char* text;
    size_t length;
};

// Branch targets count from the end of the instruction: EB FE at 1000h is 1002h - 2, printed as
// 1000h. Hex numbers that would begin with a letter get a leading 0. An illegal form prints and
// consumes four bytes, so those rows carry padding. An unk0f form consumes just 0F and the opcode,
// which is why 0F 6C C0 has length 2 and leaves its last byte. The custom form takes a
// little-endian word after 0F 0B, 00 01 giving 100h.
const row_t rows[] = {
    // The documented cases.
    {{0x8B, 0x45, 0x08}, code32, 0, "mov eax,[ebp+8h]", 3},
    {{0x83, 0xC4, 0xF8}, code32, 0, "add esp,0FFFFFFF8h", 3},
    {{0x66, 0xB8, 0x34, 0x12}, code32, 0, "mov ax,1234h", 4},
    {{0x26, 0x8B, 0x07}, code16, 0, "mov ax,es:[bx]", 3},
    {{0xF3, 0xA5}, code32, 0, "repz movsd ", 2},
    {{0x0F, 0x0B, 0x00, 0x01}, code32, 0, "custom 100h", 4},
    {{0xEB, 0xFE}, code32, 0x1000, "jmp 1000h", 2},
    {{0x0F, 0x84, 0, 0, 0, 0}, code32, 0x401000, "jz 401006h", 6},
    {{0xC7, 0x05, 0x00, 0x10, 0x40, 0x00, 0x78, 0x56, 0x34, 0x12}, code32, 0, "mov dword [401000h],12345678h", 10},
    {{0xD9, 0xC9}, code32, 0, "fxch st(0),st(1)", 2},
    {{0xDE, 0xD9}, code32, 0, "fcompp", 2},
    {{0xDD, 0xF0, 0x90, 0x90}, code32, 0, "illegal DD F0 90 90", 4},
    {{0x0F, 0xC0}, code32, 0, "unk0f C0h", 2},
    {{0xD6, 0x90, 0x90, 0x90}, code32, 0, "illegal D6 90 90 90", 4},
    // Number forms and addressing.
    {{0x04, 0x00}, code32, 0, "add al,0h", 2},
    {{0xB0, 0xFF}, code32, 0, "mov al,0FFh", 2},
    {{0x8B, 0x46, 0xFC}, code16, 0, "mov ax,[bp-4h]", 3},
    {{0x8B, 0x40, 0x0C}, code16, 0, "mov ax,[bx+si+0Ch]", 3},
    {{0xA1, 0x34, 0x12}, code16, 0, "mov ax,[1234h]", 3},
    {{0x8B, 0x04, 0x25, 0x00, 0x10, 0x40, 0x00}, code32, 0, "mov eax,[+401000h]", 7},
    {{0x8B, 0x04, 0x85, 0x00, 0x10, 0x40, 0x00}, code32, 0, "mov eax,[eax*4+401000h]", 7},
    {{0x8B, 0x44, 0xB3, 0xF0}, code32, 0, "mov eax,[ebx+esi*4-10h]", 4},
    {{0x8B, 0x44, 0x24, 0x08}, code32, 0, "mov eax,[esp+8h]", 4},
    {{0x8B, 0x04, 0x58}, code32, 0, "mov eax,[eax+ebx*2]", 3},
    {{0x8B, 0x85, 0x00, 0x01, 0x00, 0x00}, code32, 0, "mov eax,[ebp+100h]", 6},
    {{0x69, 0xC0, 0xFF, 0xFF}, code16, 0, "imul ax,ax,+0FFFFh", 4},
    {{0x6B, 0xC0, 0xFC}, code32, 0, "imul eax,eax,-4h", 3},
    {{0x6A, 0xFF}, code32, 0, "push 0FFFFFFFFh", 2},
    {{0xC2, 0x08, 0x00}, code32, 0, "ret +8h", 3},
    {{0xCA, 0xFE, 0xFF}, code16, 0, "retf +0FFFEh", 3},
    {{0x67, 0x8B, 0x07}, code32, 0, "mov eax,[bx]", 3},
    // Prefix chains: size prefixes flip, overrides replace.
    {{0x66, 0x66, 0x40}, code32, 0, "inc eax", 3},
    {{0x26, 0x2E, 0xA4}, code32, 0, "movsb cs:", 3},
    {{0x26, 0xA4}, code32, 0, "movsb es:", 2},
    {{0xF0, 0xFF, 0x00}, code32, 0, "lock inc dword [eax]", 3},
    {{0x64, 0xA1, 0, 0, 0, 0}, code32, 0, "mov eax,fs:[0h]", 6},
    // Far pointers, groups and the rest of the one-byte table.
    {{0x9A, 0x78, 0x56, 0x34, 0x12}, code16, 0, "call 1234h:5678h", 5},
    {{0xEA, 0x00, 0x10, 0x40, 0x00, 0x08, 0x00}, code32, 0, "jmp 8h:401000h", 7},
    {{0xFF, 0x1E, 0x00, 0x20}, code16, 0, "call far word [2000h]", 4},
    {{0xC1, 0xE0, 0x04}, code32, 0, "shl eax,4h", 3},
    {{0xD1, 0x38}, code32, 0, "sar dword [eax],1", 2},
    {{0xD2, 0x30, 0x90, 0x90}, code32, 0, "illegal D2 30 90 90", 4},
    {{0xF7, 0xD8}, code32, 0, "neg eax", 2},
    {{0xF6, 0x00, 0x12}, code32, 0, "test byte [eax],12h", 3},
    {{0xC8, 0x10, 0x00, 0x01}, code16, 0, "enter 10h,1h", 4},
    {{0xE2, 0xFE}, code16, 0x100, "loop 100h", 2},
    {{0xE3, 0x00}, code32, 0, "jecxz 2h", 2},
    {{0x8C, 0xD8}, code16, 0, "mov ax,ds", 2},
    {{0x8E, 0xF8, 0x90, 0x90}, code16, 0, "illegal 8E F8 90 90", 4},
    {{0xE6, 0x60}, code16, 0, "out 60h,al", 2},
    {{0xD4, 0x0A}, code16, 0, "aam", 2},
    {{0x3F}, code16, 0, "aas", 1},
    {{0x61}, code32, 0, "popad", 1},
    // Two-byte opcodes.
    {{0x0F, 0x01, 0x16, 0x00, 0x10}, code16, 0, "lgdt [1000h]", 5},
    {{0x0F, 0x02, 0xC3}, code32, 0, "lar eax,bx", 3},
    {{0x0F, 0x20, 0xC0}, code32, 0, "mov eax,cr0", 3},
    {{0x0F, 0x23, 0xF9}, code32, 0, "mov dr7,ecx", 3},
    {{0x0F, 0x44, 0xC1}, code32, 0, "cmovz eax,ecx", 3},
    {{0x0F, 0x95, 0xC0}, code32, 0, "setnz al", 3},
    {{0x0F, 0xA4, 0xC2, 0x04}, code32, 0, "shld edx,eax,4h", 4},
    {{0x0F, 0xB6, 0x06}, code32, 0, "movzx eax,byte [esi]", 3},
    {{0x0F, 0xBF, 0xC0}, code32, 0, "movsx eax,ax", 3},
    {{0x0F, 0xBA, 0xE0, 0x03}, code32, 0, "bt eax,3h", 4},
    {{0x0F, 0xC7, 0x0E}, code32, 0, "cmpxchg8b qword [esi]", 3},
    {{0x0F, 0xCB}, code32, 0, "bswap ebx", 2},
    {{0x0F, 0xA1}, code32, 0, "pop fs", 2},
    // MMX.
    {{0x0F, 0x6F, 0x06}, code32, 0, "movq mm0,[esi]", 3},
    {{0x0F, 0x7E, 0xC1}, code32, 0, "movd mm1,mm0", 3},
    {{0x0F, 0x71, 0xD1, 0x05}, code32, 0, "psrlw mm1,5h", 4},
    {{0x0F, 0x73, 0xF2, 0x20}, code32, 0, "psllq mm2,20h", 4},
    {{0x0F, 0xDF, 0xC1}, code32, 0, "pandn mm0,mm1", 3},
    {{0x0F, 0xEF, 0xC0}, code32, 0, "pxor mm0,mm0", 3},
    {{0x0F, 0x6C, 0xC0}, code32, 0, "unk0f 6Ch", 2},
    // x87 memory and register forms.
    {{0xDD, 0x45, 0xF8}, code32, 0, "fld qword [ebp-8h]", 3},
    {{0xDB, 0x28}, code32, 0, "fld tword [eax]", 2},
    {{0xD9, 0x30}, code32, 0, "fstenv [eax]", 2},
    {{0xDF, 0xE0}, code32, 0, "fstsw ax", 2},
    {{0xDC, 0xC1}, code32, 0, "fadd st(1),st(0)", 2},
    {{0xDD, 0xD9}, code32, 0, "fstp st(1)", 2},
    {{0xD9, 0xFE}, code32, 0, "fsin", 2},
    {{0xDA, 0xE9}, code32, 0, "fucompp", 2},
};

TEST(disassembler, table_of_forms)
{
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.text);
        const decoded_t d = decode(row.bytes, row.mode, row.address);
        EXPECT_EQ(d.text, row.text);
        EXPECT_EQ(d.length, row.length);
    }
}

TEST(disassembler, running_out_of_bytes_throws)
{
    const std::vector<std::vector<uint8_t>> cases = {
        {0x8B, 0x85, 0x00},    // displacement cut short
        {0xD6, 0x90},          // the illegal text needs four bytes
        {0x66, 0x66, 0x66},    // prefixes to the end
        {},
    };
    // Code cut short must throw and not return a partial result; the fuzzer target ends its loop
    // on this same exception.
    for (const auto& bytes : cases)
        EXPECT_THROW(decode(bytes, code32), zul::safe_buffer_error_t);
}

// Guest code can hold any number of prefixes; each only changes the mode.
TEST(disassembler, long_runs_of_prefixes)
{
    // More than a million prefixes could exhaust the stack of a decoder that recursed once per
    // prefix. The expected length is 1,048,577, the whole run plus the NOP.
    std::vector<uint8_t> bytes(1 << 20, 0x66);
    bytes.push_back(0x90);
    const decoded_t d = decode(bytes, code32);
    EXPECT_EQ(d.text, "nop");
    EXPECT_EQ(d.length, bytes.size());
}

// These texts stand for encodings with no real decoding, and their lengths are fixed by
// convention: four bytes for illegal, two for unk0f. Comparing them with an outside source would
// report false differences.
bool excluded(const std::string& text)
{
    return text.starts_with("illegal") || text.starts_with("unk0f") || text.starts_with("custom");
}

// Every recorded 80286 form the repository keeps decodes to its recorded
// length in 16-bit code.
TEST(disassembler, lengths_of_the_80286_vectors)
{
    const std::filesystem::path folder = std::filesystem::path(VELMOX_SOURCE_DIR) / "tests/tools/vectors";
    if (!std::filesystem::exists(folder))
        GTEST_SKIP() << "no CPU vectors at " << folder;
    size_t checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".json")
            continue;
        std::ifstream file(entry.path());
        std::stringstream contents;
        contents << file.rdbuf();
        const std::string json = contents.str();
        // The first few tests of each form are enough for lengths.
        size_t at = 0;
        // The file is scanned as text and not parsed as JSON, so each test must give its name
        // before its bytes. The position only moves forward, and the next search starts at the end
        // of the previous byte list.
        for (int test = 0; test < 4; test++) {
            at = json.find("\"name\"", at);
            if (at == std::string::npos)
                break;
            // Forms the processor refused (#UD) record no instruction length.
            const bool refused = json.compare(json.find('"', at + 6) + 1, 5, "(bad)") == 0;
            at = json.find("\"bytes\"", at);
            at = json.find('[', at) + 1;
            const size_t end = json.find(']', at);
            std::vector<uint8_t> bytes;
            std::stringstream list(json.substr(at, end - at));
            // The list holds decimal numbers; stoi skips the space that may follow a comma.
            for (std::string number; std::getline(list, number, ',');)
                bytes.push_back(uint8_t(std::stoi(number)));
            at = end;
            ASSERT_FALSE(bytes.empty());
            const size_t length = bytes.size() - 1;  // without the closing HLT
            // The NOPs keep a form that reads past its recorded bytes from throwing, for example
            // an illegal one that needs four. The length has to be taken before this line changes
            // the size.
            bytes.resize(16, 0x90);
            const decoded_t d = decode(bytes, code16);
            if (refused || excluded(d.text))
                continue;
            EXPECT_EQ(d.length, length) << entry.path().filename() << ": " << d.text;
            checked++;
        }
    }
    // Guards against a scan that silently matches nothing. At four tests a file, passing takes at
    // least 251 files.
    EXPECT_GT(checked, 1000u);
}

// Lengths against binutils on random 32-bit code. Each sample sits at a
// multiple of 32 followed by sixteen NOPs, so objdump is back in step at
// the next sample whatever the sample's tail decodes to.
TEST(disassembler, lengths_match_objdump_on_random_code)
{
    // A missing program makes the shell return a nonzero status, so this covers both a missing and
    // a failing objdump.
    if (std::system("objdump --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "objdump is not available";
    // A fixed seed gives the same corpus on every run, so a sample number in a failure message can
    // be looked up again.
    std::mt19937 rng(10);
    constexpr int samples = 4000;
    std::vector<uint8_t> corpus(samples * 32, 0x90);
    for (int i = 0; i < samples; i++) {
        // Bytes 0 to 15 are random and 16 to 31 stay NOPs. An x86 instruction has at most 15
        // bytes, so one that starts at byte 15 ends by byte 29, inside the padding.
        for (int j = 0; j < 16; j++)
            corpus[i * 32 + j] = uint8_t(rng());
        if (i % 3 == 0)
            corpus[i * 32] = 0x0F;  // plenty of two-byte opcodes
    }
    // The process id keeps test runs in parallel from overwriting each other's corpus.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("velmox_disasm_corpus_" + std::to_string(::getpid()) + ".bin");
    {
        // The inner scope closes the stream, which flushes the file before objdump opens it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(corpus.data()), std::streamsize(corpus.size()));
    }
    // By default objdump splits the bytes of a long instruction over several lines, which would
    // make the count below too small. A width of 16 keeps them on one line.
    const std::string command = "objdump -D -b binary -m i386 --insn-width=16 " + path.string();
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    // A value of -1 means objdump gave no usable length for the sample, and the comparison passes
    // over it.
    std::vector<int> objdump_length(samples, -1);
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        unsigned offset;
        int consumed;
        // sscanf does not count %n, so a match returns 1. A header such as 00000000 <.data>: also
        // returns 1 but leaves consumed unset; the test for a tab rejects that line before
        // consumed is used.
        if (std::sscanf(line, " %x:%n", &offset, &consumed) != 1 || offset % 32 != 0 || !std::strchr(line, '\t'))
            continue;
        const std::string rest(line + consumed);
        // The text after the colon starts with a tab, so the search for the tab between bytes and
        // mnemonic begins at index 1.
        const size_t tab = rest.find('\t', 1);
        const std::string hex = rest.substr(1, tab == std::string::npos ? std::string::npos : tab - 1);
        const std::string mnemonic = tab == std::string::npos ? "" : rest.substr(tab + 1);
        // A prefix printed on its own says nothing about our length.
        static const char* const lone[] = {"data16", "addr16", "rep", "repz", "repnz", "lock", "cs", "ds",
                                           "es",     "ss",     "fs",  "gs",   "(bad)", "bnd",  "notrack"};
        bool skip = false;
        for (const char* word : lone) {
            const size_t n = std::strlen(word);
            // The word must be followed by whitespace or the end, so rep does not match repz. A
            // prefix printed in front of its instruction, as in rep movs, matches as well and
            // drops the sample.
            if (mnemonic.compare(0, n, word) == 0 && (mnemonic.size() == n || std::isspace(uint8_t(mnemonic[n]))))
                skip = true;
        }
        if (!skip) {
            std::stringstream pairs(hex);
            int count = 0;
            // Each hex pair is one byte, so 8b 45 08 counts as 3.
            for (std::string pair; pairs >> pair;)
                count++;
            objdump_length[offset / 32] = count;
        }
    }
    pclose(pipe);
    std::filesystem::remove(path);

    int compared = 0;
    for (int i = 0; i < samples; i++) {
        if (objdump_length[i] < 0)
            continue;
        const uint8_t* sample = &corpus[i * 32];
        // C4, C5 and 62 with a register ModRM are VEX and EVEX prefixes to
        // objdump; after prefixes we compare only plain opcodes.
        const uint8_t first = sample[0];
        if ((first == 0xC4 || first == 0xC5 || first == 0x62) && sample[1] >= 0xC0)
            continue;
        // Only the random bytes are passed. An instruction that would run into the NOPs throws,
        // and the sample is left out.
        std::vector<uint8_t> bytes(sample, sample + 16);
        decoded_t d;
        try {
            d = decode(bytes, code32);
        } catch (const zul::safe_buffer_error_t&) {
            continue;
        }
        if (excluded(d.text))
            continue;
        EXPECT_EQ(int(d.length), objdump_length[i]) << d.text << " at sample " << i;
        compared++;
    }
    RecordProperty("compared", compared);
    // If the format of objdump's output changed, nearly every sample could be filtered out;
    // requiring more than 2000 comparisons makes that a failure.
    EXPECT_GT(compared, samples / 2);
}

} // namespace
} // namespace i386
