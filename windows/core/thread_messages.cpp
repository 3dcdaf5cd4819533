#include "windows/core/thread_messages.h"

#include <algorithm>

namespace windows {

namespace {

bool window_passes(uint32_t hwnd, uint32_t filter)
{
    if (filter == 0)
        return true;
    if (filter == 0xFFFFFFFF)
        return hwnd == 0 || (hwnd & 0xFFFF) == 0xFFFF;
    return (hwnd & 0xFFFF) == (filter & 0xFFFF);
}

} // namespace

void thread_messages_t::push_message(const message_t& message, uint32_t input)
{
    if (input) {
        if (input_queue.size() >= queue_limit)
            input_queue.pop_front();
        input_queue.push_back(message);
    } else if (posted_queue.size() < queue_limit) {
        posted_queue.push_back(message);
    }
}

bool thread_messages_t::find_message(message_t& found, uint32_t input, uint32_t filter, uint32_t first, uint32_t last,
                                     uint8_t remove)
{
    std::deque<message_t>& queue = input ? input_queue : posted_queue;
    auto match = std::find_if(queue.begin(), queue.end(), [=](const message_t& record) {
        return record.message >= first && record.message <= last && window_passes(record.hwnd, filter);
    });
    if (match == queue.end())
        return false;
    found = *match;
    if (remove) {
        current_message = *match;
        queue.erase(match);
    }
    return true;
}

bool thread_messages_t::pop_mailbox(mailbox_entry_t& entry)
{
    if (mailbox.empty())
        return false;
    entry = mailbox.front();
    mailbox.pop_front();
    counted_requests -= entry.counted;
    return true;
}

std::deque<uint32_t>* thread_messages_t::hook_chain(int32_t hook_type)
{
    const int64_t index = int64_t(hook_type) - first_hook_type;
    return index >= 0 && index < int64_t(hook_type_count) ? &hook_chains[size_t(index)] : nullptr;
}

bool thread_messages_t::remove_hook(int32_t hook_type, uint32_t hook)
{
    std::deque<uint32_t>* chain = hook_chain(hook_type);
    if (!chain)
        return false;
    auto listed = std::find(chain->begin(), chain->end(), hook);
    if (listed == chain->end())
        return false;
    chain->erase(listed);
    return true;
}

} // namespace windows
