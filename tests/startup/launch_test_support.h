#pragma once

// Launches without a real machine: a host that records what it is asked, a
// machine that records its preparation, and the factory that builds it, which
// lacks only what the program itself lacks.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/game_preparation.h"
#include "startup/launch.h"
#include "tests/fs/fake_host.h"

namespace launch_test {

class recording_host_t : public fs_test::fake_host_t {
public:
    explicit recording_host_t(std::vector<std::string>& calls) : calls(calls) {}
    bool start_system(system_t*) override
    {
        calls.push_back("start");
        return starts;
    }
    run_result_t run(const char* text) override
    {
        calls.push_back("run " + std::string(text));
        return result;
    }
    void stop_system(bool hide) override { calls.push_back(hide ? "stop hidden" : "stop shown"); }
    void set_report_variant(const char* key) override { calls.push_back("variant " + std::string(key ? key : "")); }

    bool starts = true;
    run_result_t result;
    std::vector<std::string>& calls;
};

class fake_machine_t : public launch_machine_t {
public:
    fake_machine_t(std::vector<std::string>& calls, const game_preparation_t& game) : calls(calls)
    {
        calls.push_back("build " + std::string(game.install_path.c_str()) + " " + game.data_path.c_str() + " " +
                        game.target_path.c_str() + " ram " + std::to_string(game.ramkb));
    }
    ~fake_machine_t() override { calls.push_back("machine gone"); }
    system_t* system() override { return nullptr; }
    zul::logger_t* find_logger(const char*) override { return nullptr; }
    int32_t* windows_worker_count() override { return nullptr; }

    std::vector<std::string>& calls;
};

// A host whose machine runs do what the test scripts, for a game run from
// its copy while another process or thread acts on it.
class scripted_host_t : public fs_test::fake_host_t {
public:
    bool start_system(system_t*) override { return true; }
    run_result_t run(const char*) override
    {
        on_run();
        return {};
    }
    std::function<void()> on_run = [] {};
};

// A machine that is nothing but the run its host scripts.
class bare_machine_t : public launch_machine_t {
public:
    system_t* system() override { return nullptr; }
    zul::logger_t* find_logger(const char*) override { return nullptr; }
    int32_t* windows_worker_count() override { return nullptr; }
};

// Installs a factory of fake machines that report to `calls`; the Windows
// environment is missing, as in the program.
inline void use_fake_machines(std::vector<std::string>& calls)
{
    set_machine_factory({[](osenv_t osenv) { return osenv == osenv_t::win32 ? "the Windows environment" : nullptr; },
                         [&calls](game_preparation_t& game) -> std::unique_ptr<launch_machine_t> {
                             return std::make_unique<fake_machine_t>(calls, game);
                         }});
}

} // namespace launch_test
