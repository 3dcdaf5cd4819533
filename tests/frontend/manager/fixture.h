#pragma once

// The game manager's test fixture over its environment, with the steps the
// tests take: running tasks, keys, boxes.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/frontend/manager/manager_environment.h"

namespace frontend_test {

class fixture_t : public testing::Test, public environment_t {
protected:
    // Ticks until the state leaves `running` (the task has stopped and its
    // flow moved on), for at most ten seconds.
    void run_task(uint32_t running)
    {
        for (int i = 0; i < 10000 && manager->state == running; ++i) {
            manager->tick();
            if (manager->state == running)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_NE(manager->state, running) << "the task did not end";
    }

    // Runs every task the flow starts until it settles on a screen that
    // waits for the user.
    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            const uint32_t s = manager->state;
            if (s != frontend_t::state_scanning && s != frontend_t::state_copying &&
                s != frontend_t::state_verifying && s != frontend_t::state_importing &&
                s != frontend_t::state_reverifying)
                return;
            run_task(s);
        }
    }

    void key(SDL_Keycode sym, uint16_t mod = 0)
    {
        SDL_KeyboardEvent event{};
        event.type = SDL_KEYDOWN;
        event.keysym.sym = sym;
        event.keysym.mod = mod;
        if (!host->handle_key(event))
            host->navigate_key(event);
    }

    std::string box_title() const
    {
        return host->dialog_stack.empty() ? std::string() : host->dialog_stack.back().box->title.text;
    }
    std::string box_text() const
    {
        return host->dialog_stack.empty() ? std::string() : host->dialog_stack.back().box->body.text;
    }
    void answer(int button) { host->finish_dialog(button); }

    bool shows(const ui_element_t& element) const
    {
        const auto& children = manager->screen.children;
        return std::find(children.begin(), children.end(), &element) != children.end();
    }

};

// A task body the test steps: it posts what it is given, then holds until
// released, and ends as asked (or on the cancel flag). Any task runs it, so
// that a plain scanner in the front end's hands becomes scripted.
struct task_script_t {
    void start(asynchronous_task_t& task)
    {
        task.begin_async("Scripted", "", [this, &task] {
            task.set_title(title);
            task.set_detail(detail);
            task.set_progress(progress);
            for (const std::string& message : queued)
                task.post_message(message.c_str());
            while (!released.load()) {
                if (task.cancel_requested.load() && honour_cancel) {
                    saw_cancel = true;
                    task.check_cancel();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return true;
        });
    }

    std::string title = "Working\u2026";
    std::string detail;
    float progress = 0.5f;
    std::vector<std::string> queued;
    std::atomic<bool> released{false};
    bool honour_cancel = true;
    // The body stopped on the cancel, not on its release.
    std::atomic<bool> saw_cancel{false};
};

// Releases the scripts after thirty seconds unless it goes first, so that
// a wait for bodies that are never cancelled ends, and late.
class late_release_t {
public:
    explicit late_release_t(std::vector<task_script_t*> scripts)
        : thread([this, scripts = std::move(scripts)] {
              std::unique_lock<std::mutex> hold(lock);
              if (!wake.wait_for(hold, std::chrono::seconds(30), [this] { return stopped; }))
                  for (task_script_t* script : scripts)
                      script->released = true;
          })
    {
    }
    ~late_release_t()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            stopped = true;
        }
        wake.notify_one();
        thread.join();
    }

private:
    std::mutex lock;
    std::condition_variable wake;
    bool stopped = false;
    std::thread thread;
};

} // namespace frontend_test
