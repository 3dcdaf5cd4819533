#pragma once

// Each input runs in a child process forked from one world made once, so
// that an input costs its calls and not a machine, a process start and a
// desktop. libFuzzer reads this process's coverage counters after the
// input: the child copies its counters into memory it shares with the
// parent before it exits, and the parent copies them back. A child that
// ends any other way has reported its fault (and libFuzzer in it has kept
// the input); the parent then aborts, so that the run stops on the input
// as an in-process crash would.
//
// libFuzzer's RSS limit and leak check see only this process, so each
// child is held to them here: the parent watches the child's resident
// memory while it runs and its peak once it has ended, and the child runs
// the leak check on its heap before it exits when its input left more
// allocations than frees. Either find is reported as libFuzzer reports its
// own, with the input, and the parent then exits as libFuzzer would.

#include "tests/windows/api/find_report.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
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

// The allocations and frees of the running child, counted from its start
// as libFuzzer counts those of its own callback.
struct allocation_counts_t {
    bool counting = false;
    uint64_t allocations = 0, frees = 0;
};

inline allocation_counts_t& allocation_counts()
{
    static allocation_counts_t counts;
    return counts;
}

// Runs each input in a child process with the coverage counters handed
// back and libFuzzer's limits applied to it.
class child_runs_t {
public:
    explicit child_runs_t(const input_limits_t& limits) : limits(limits)
    {
        __sanitizer_install_malloc_and_free_hooks(
            [](const volatile void*, size_t) {
                if (allocation_counts().counting)
                    ++allocation_counts().allocations;
            },
            [](const volatile void*) {
                if (allocation_counts().counting)
                    ++allocation_counts().frees;
            });
    }

    template <class F>
    void run(const uint8_t* data, size_t size, F&& body)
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
            allocation_counts() = {true, 0, 0};
            body();
            allocation_counts().counting = false;
            check_leaks(data, size);
            counters.save();
            std::fflush(nullptr);
            _exit(0);
        }
        const int status = watch(child, data, size);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            counters.restore();
            return;
        }
        if (WIFEXITED(status) && *reported) {
            std::fflush(nullptr);
            _Exit(WEXITSTATUS(status));
        }
        if (WIFSIGNALED(status))
            std::fprintf(stderr, "The input's process ended on signal %d\n", WTERMSIG(status));
        else
            std::fprintf(stderr, "The input's process exited with %d\n", WEXITSTATUS(status));
        std::abort();
    }

private:
    // How often the parent looks at a running child's resident memory. A
    // peak between two looks is still caught, from the ended child's
    // usage.
    static constexpr int rss_poll_ms = 10;

    // Waits for the child, stopping it once it holds more than the RSS
    // limit; returns its wait status.
    int watch(pid_t child, const uint8_t* data, size_t size) const
    {
        const int ended = int(syscall(SYS_pidfd_open, child, 0));
        if (ended < 0) {
            std::perror("pidfd_open");
            std::abort();
        }
        pollfd wait_for{ended, POLLIN, 0};
        while (true) {
            const int ready = poll(&wait_for, 1, rss_poll_ms);
            if (ready > 0)
                break;
            if (ready < 0 && errno != EINTR) {
                std::perror("poll");
                std::abort();
            }
            const uint64_t resident = resident_mb(child);
            if (limits.rss_limit_mb && resident > limits.rss_limit_mb) {
                kill(child, SIGKILL);
                reap(child);
                out_of_memory(resident, data, size);
            }
        }
        close(ended);
        rusage usage{};
        const int status = reap(child, &usage);
        // ru_maxrss is in KiB.
        const uint64_t peak = uint64_t(usage.ru_maxrss) >> 10;
        if (limits.rss_limit_mb && peak > limits.rss_limit_mb && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            out_of_memory(peak, data, size);
        return status;
    }

    static int reap(pid_t child, rusage* usage = nullptr)
    {
        int status = 0;
        while (wait4(child, &status, 0, usage) < 0) {
            if (errno != EINTR) {
                std::perror("waitpid");
                std::abort();
            }
        }
        return status;
    }

    static uint64_t resident_mb(pid_t child)
    {
        const std::string path = "/proc/" + std::to_string(child) + "/statm";
        FILE* in = std::fopen(path.c_str(), "r");
        unsigned long long size = 0, resident = 0;
        if (in) {
            if (std::fscanf(in, "%llu %llu", &size, &resident) != 2)
                resident = 0;
            std::fclose(in);
        }
        return uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE)) >> 20;
    }

    [[noreturn]] void out_of_memory(uint64_t used_mb, const uint8_t* data, size_t size) const
    {
        std::fprintf(stderr, "==%d== ERROR: libFuzzer: out-of-memory (used: %lluMb; limit: %lluMb)\n", int(getpid()),
                     static_cast<unsigned long long>(used_mb), static_cast<unsigned long long>(limits.rss_limit_mb));
        std::fprintf(stderr, "   To change the out-of-memory limit use -rss_limit_mb=<N>\n\n");
        write_find(limits, "oom-", data, size);
        std::fprintf(stderr, "SUMMARY: libFuzzer: out-of-memory\n");
        std::fflush(nullptr);
        _Exit(input_limits_t::oom_exit_code);
    }

    // In the child, after its input: a leak ends it as libFuzzer ends on
    // one, with the sanitizer's report of what leaked.
    void check_leaks(const uint8_t* data, size_t size) const
    {
        const allocation_counts_t& counts = allocation_counts();
        if (!limits.detect_leaks || counts.allocations <= counts.frees)
            return;
        // The sanitizer still lists the parent's threads, and warns on each
        // check that they were not suspended: its output is kept only for
        // a leak, without those lines.
        std::fflush(stderr);
        const int kept = memfd_create("leak check", MFD_CLOEXEC);
        const int standard_error = dup(STDERR_FILENO);
        if (kept < 0 || standard_error < 0 || dup2(kept, STDERR_FILENO) < 0) {
            std::perror("The leak check's output");
            std::abort();
        }
        const bool leaked = __lsan_do_recoverable_leak_check() != 0;
        dup2(standard_error, STDERR_FILENO);
        close(standard_error);
        if (!leaked) {
            close(kept);
            return;
        }
        std::string report(size_t(lseek(kept, 0, SEEK_END)), '\0');
        if (pread(kept, report.data(), report.size(), 0) != ssize_t(report.size()))
            report.clear();
        close(kept);
        for (size_t start = 0; start < report.size();) {
            const size_t end = std::min(report.find('\n', start), report.size() - 1) + 1;
            const std::string_view line(report.data() + start, end - start);
            if (line.find("was not suspended. False leaks are possible.") == std::string_view::npos)
                std::fwrite(line.data(), 1, line.size(), stderr);
            start = end;
        }
        std::fprintf(stderr, "INFO: to ignore leaks on libFuzzer side use -detect_leaks=0.\n\n");
        write_find(limits, "leak-", data, size);
        *reported = true;
        std::fflush(nullptr);
        _exit(limits.error_exit_code);
    }

    const input_limits_t limits;
    const coverage_counters_t counters;
    // Set by a child that has reported its find.
    bool* const reported = shared_array<bool>(1);
};

} // namespace windows_api_fuzz
