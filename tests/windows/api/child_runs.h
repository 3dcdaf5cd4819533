#pragma once

// Each input runs in a child process forked from one world made once, so
// that an input costs its calls and not a machine, a process start and a
// desktop. libFuzzer reads this process's coverage counters after the
// input: the child copies its counters into memory it shares with the
// parent before it exits, and the parent copies them back. A child that
// ends any other way has reported its fault (and libFuzzer in it has kept
// the input); the parent then aborts, so that the run stops on the input
// as an in-process crash would.

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace windows_api_fuzz {

// Memory a forked child writes and its parent reads: zeroed, never freed.
template <class T>
T* shared_array(size_t count)
{
    void* memory = mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        std::perror("mmap");
        std::abort();
    }
    T* array = static_cast<T*>(memory);
    std::uninitialized_value_construct_n(array, count);
    return array;
}

// The inline 8-bit coverage counters of every loaded module: the
// __sancov_cntrs section its file's section headers name.
class coverage_counters_t {
public:
    coverage_counters_t()
    {
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* self) {
                const std::string file = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : "/proc/self/exe";
                static_cast<coverage_counters_t*>(self)->add_module(file, info->dlpi_addr);
                return 0;
            },
            this);
        for (const region_t& region : regions)
            total += region.size;
        shared = shared_array<uint8_t>(total ? total : 1);
    }

    // In the child, before it exits.
    void save() const
    {
        uint8_t* to = shared;
        for (const region_t& region : regions)
            to = static_cast<uint8_t*>(std::memcpy(to, region.start, region.size)) + region.size;
    }
    // In the parent, once the child has exited.
    void restore() const
    {
        const uint8_t* from = shared;
        for (const region_t& region : regions) {
            std::memcpy(region.start, from, region.size);
            from += region.size;
        }
    }

private:
    struct region_t {
        uint8_t* start;
        size_t size;
    };

    template <class T>
    static bool read_at(int fd, uint64_t offset, T* to, size_t count = 1)
    {
        return pread(fd, to, count * sizeof(T), off_t(offset)) == ssize_t(count * sizeof(T));
    }

    void add_module(const std::string& file, uintptr_t bias)
    {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        Elf64_Ehdr header;
        std::vector<Elf64_Shdr> sections;
        if (read_at(fd, 0, &header) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
            header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_shentsize == sizeof(Elf64_Shdr) &&
            header.e_shstrndx < header.e_shnum) {
            sections.resize(header.e_shnum);
            if (!read_at(fd, header.e_shoff, sections.data(), sections.size()))
                sections.clear();
        }
        if (!sections.empty()) {
            const Elf64_Shdr& names = sections[header.e_shstrndx];
            std::vector<char> text(names.sh_size + 1, '\0');
            if (read_at(fd, names.sh_offset, text.data(), names.sh_size)) {
                for (const Elf64_Shdr& section : sections) {
                    if (section.sh_name < names.sh_size && section.sh_size &&
                        std::strcmp(&text[section.sh_name], "__sancov_cntrs") == 0)
                        regions.push_back({reinterpret_cast<uint8_t*>(bias + section.sh_addr), section.sh_size});
                }
            }
        }
        close(fd);
    }

    std::vector<region_t> regions;
    size_t total = 0;
    uint8_t* shared = nullptr;
};

// Runs `body` in a child process with the coverage counters handed back.
template <class F>
void run_in_child(const coverage_counters_t& counters, F&& body)
{
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        std::abort();
    }
    if (child == 0) {
        // A parent that ends on a timeout takes its child with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
        body();
        counters.save();
        std::fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            std::perror("waitpid");
            std::abort();
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        counters.restore();
        return;
    }
    if (WIFSIGNALED(status))
        std::fprintf(stderr, "The input's process ended on signal %d\n", WTERMSIG(status));
    else
        std::fprintf(stderr, "The input's process exited with %d\n", WEXITSTATUS(status));
    std::abort();
}

} // namespace windows_api_fuzz
