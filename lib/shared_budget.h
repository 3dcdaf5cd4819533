#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace zul {

// A bounded total that machines running at once in one process draw on
// together. Each taking is one atomic step that gets the whole amount or
// nothing, so that takers racing at the bound never hold more than it
// between them; a check and a later addition would let each of them pass
// by one item.
class shared_budget_t {
public:
    // An amount held from a budget until it is given back or the hold goes.
    class hold_t {
    public:
        explicit hold_t(shared_budget_t& budget) : budget(&budget) {}
        hold_t(hold_t&& other) noexcept : budget(other.budget), held(std::exchange(other.held, 0)) {}
        hold_t& operator=(hold_t&& other) noexcept
        {
            if (this != &other) {
                budget->give(held);
                budget = other.budget;
                held = std::exchange(other.held, 0);
            }
            return *this;
        }
        ~hold_t() { budget->give(held); }

        // Holds `wanted` in place of what it holds: a shrink always, a
        // growth only when the budget has room for the difference; false,
        // the hold as it was, when it has not.
        bool resize(uint64_t wanted)
        {
            if (wanted > held && !budget->take(wanted - held))
                return false;
            if (wanted < held)
                budget->give(held - wanted);
            held = wanted;
            return true;
        }
        // Grows to `wanted` whatever the bound, for what is never refused.
        void force(uint64_t wanted)
        {
            if (wanted > held)
                budget->total.fetch_add(wanted - held, std::memory_order_relaxed);
            else
                budget->give(held - wanted);
            held = wanted;
        }
        uint64_t amount() const { return held; }

    private:
        shared_budget_t* budget;
        uint64_t held = 0;
    };

    explicit constexpr shared_budget_t(uint64_t bound) : bound(bound) {}
    shared_budget_t(const shared_budget_t&) = delete;
    shared_budget_t& operator=(const shared_budget_t&) = delete;

    // Takes `amount`; false, nothing taken, when the total would then pass
    // the bound.
    bool take(uint64_t amount)
    {
        uint64_t now = total.load(std::memory_order_relaxed);
        do {
            if (now > bound || amount > bound - now)
                return false;
        } while (!total.compare_exchange_weak(now, now + amount, std::memory_order_relaxed));
        return true;
    }
    void give(uint64_t amount) { total.fetch_sub(amount, std::memory_order_relaxed); }

    // What is held now, and what a taking may still get.
    uint64_t held() const { return total.load(std::memory_order_relaxed); }
    uint64_t room() const
    {
        const uint64_t now = held();
        return now < bound ? bound - now : 0;
    }

    const uint64_t bound;

private:
    std::atomic<uint64_t> total{0};
};

} // namespace zul
