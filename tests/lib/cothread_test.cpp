// Cooperative threads: the fresh stack, what a switch keeps, the guard, and
// the list of records.

#include "lib/cothread.h"

#include "lib/exception.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>

namespace {

using zul::cothread_manager_t;
using cothread_t = cothread_manager_t::cothread_t;

// C linkage gives the wrapper an unmangled name, so the assembly below can call it by symbol with
// manager in RDI and target in RSI.
extern "C" void cothread_test_switch(cothread_manager_t* manager, cothread_t* target) { manager->switch_to(target); }

// Sets sentinels in RBX, RBP and R12-R15, switches to `target` and returns
// 1 when all six came back unchanged.
extern "C" __attribute__((naked, noinline)) int cothread_test_sentinels(cothread_manager_t*, cothread_t*)
{
    // A naked function has no compiler-made prologue, so the caller's six registers are saved by
    // hand. On entry RSP is 8 bytes off a 16-byte boundary; six pushes take 48 bytes and the extra
    // 8 realign it, as the ABI demands at a call. RDI and RSI stay untouched until then and so
    // pass both arguments on. EAX is zeroed before the comparisons, so the first mismatch leaves
    // with 0.
    asm volatile(
        "push %rbx\n push %rbp\n push %r12\n push %r13\n push %r14\n push %r15\n"
        "sub $8, %rsp\n"
        "movabs $0x1111111111111111, %rbx\n"
        "movabs $0x2222222222222222, %rbp\n"
        "movabs $0x3333333333333333, %r12\n"
        "movabs $0x4444444444444444, %r13\n"
        "movabs $0x5555555555555555, %r14\n"
        "movabs $0x6666666666666666, %r15\n"
        "call cothread_test_switch\n"
        "xor %eax, %eax\n"
        "movabs $0x1111111111111111, %rcx\n cmp %rcx, %rbx\n jne 1f\n"
        "movabs $0x2222222222222222, %rcx\n cmp %rcx, %rbp\n jne 1f\n"
        "movabs $0x3333333333333333, %rcx\n cmp %rcx, %r12\n jne 1f\n"
        "movabs $0x4444444444444444, %rcx\n cmp %rcx, %r13\n jne 1f\n"
        "movabs $0x5555555555555555, %rcx\n cmp %rcx, %r14\n jne 1f\n"
        "movabs $0x6666666666666666, %rcx\n cmp %rcx, %r15\n jne 1f\n"
        "mov $1, %eax\n"
        "1:\n add $8, %rsp\n"
        "pop %r15\n pop %r14\n pop %r13\n pop %r12\n pop %rbp\n pop %rbx\n ret\n");
}

// Overwrites the same six registers, then switches to `target`.
extern "C" __attribute__((naked, noinline)) void cothread_test_clobber(cothread_manager_t*, cothread_t*)
{
    // All six registers hold -1 when this side switches away, so one that the switch fails to
    // restore reaches the sentinel check with a wrong value. The pushes and pops protect the
    // compiled loop that calls this function.
    asm volatile(
        "push %rbx\n push %rbp\n push %r12\n push %r13\n push %r14\n push %r15\n"
        "sub $8, %rsp\n"
        "mov $-1, %rbx\n mov $-1, %rbp\n mov $-1, %r12\n mov $-1, %r13\n mov $-1, %r14\n mov $-1, %r15\n"
        "call cothread_test_switch\n"
        "add $8, %rsp\n"
        "pop %r15\n pop %r14\n pop %r13\n pop %r12\n pop %rbp\n pop %rbx\n ret\n");
}

struct cothread_test : ::testing::Test {
    cothread_manager_t manager;
};

// A cothread that counts its turns and hands control back to the root.
struct counter_t {
    cothread_manager_t* manager;
    int turns = 0;
    void* local = nullptr;
    void* argument = nullptr;
    // The endless loop keeps run from returning, which a cothread function must not do. Turn 1 is
    // counted on entry and each later one when switch_to comes back, so turns equals the number of
    // switches into the cothread.
    static void run(void* self)
    {
        auto* counter = static_cast<counter_t*>(self);
        int on_stack = 0;
        counter->local = &on_stack;
        counter->argument = self;
        for (;;) {
            ++counter->turns;
            counter->manager->switch_to(counter->manager->root.get());
        }
    }
};

TEST_F(cothread_test, fresh_stack_and_first_run)
{
    counter_t counter{&manager};
    cothread_t* cothread = manager.create(65536, counter_t::run, &counter);
    // 65536 bytes are 8192 words of 8 bytes. The stack grows down from index 8191, so index 0, the
    // last word it can reach, holds the guard.
    ASSERT_EQ(cothread->stack_words, 8192u);
    EXPECT_EQ(cothread->stack[0], cothread_manager_t::guard_value);
    EXPECT_NE(cothread->stack[8190], 0u);
    EXPECT_EQ(cothread->stack[8191], 0u);
    EXPECT_EQ(cothread->saved_sp, reinterpret_cast<uint64_t>(&cothread->stack[8190]));
    EXPECT_EQ(cothread->saved_mxcsr, 0x1F80u);
    EXPECT_EQ(counter.turns, 0);

    manager.switch_to(cothread);
    EXPECT_EQ(manager.current, manager.root.get());
    EXPECT_EQ(counter.turns, 1);
    EXPECT_EQ(counter.argument, &counter);
    EXPECT_GT(counter.local, static_cast<void*>(cothread->stack));
    EXPECT_LT(counter.local, static_cast<void*>(cothread->stack + 8192));
    for (int i = 0; i < 10000; ++i)
        manager.switch_to(cothread);
    EXPECT_EQ(counter.turns, 10001);
}

struct clobberer_t {
    cothread_manager_t* manager;
    static void run(void* self)
    {
        auto* manager = static_cast<clobberer_t*>(self)->manager;
        for (;;)
            cothread_test_clobber(manager, manager->root.get());
    }
};

TEST_F(cothread_test, callee_saved_registers_survive_a_switch)
{
    clobberer_t clobberer{&manager};
    cothread_t* cothread = manager.create(65536, clobberer_t::run, &clobberer);
    // Round 0 enters run for the first time; rounds 1 and 2 resume it inside
    // cothread_test_clobber, so both ways into a cothread are covered.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cothread_test_sentinels(&manager, cothread), 1) << i;
}

struct rounding_t {
    cothread_manager_t* manager;
    double seventh = 0;
    long double long_seventh = 0;
    static void run(void* self)
    {
        auto* r = static_cast<rounding_t*>(self);
        for (;;) {
            // volatile makes the divisions happen at run time, under the rounding mode then in
            // force, instead of being folded by the compiler. The two types matter because SSE and
            // x87 arithmetic keep separate rounding modes.
            volatile double one = 1.0, seven = 7.0;
            volatile long double long_one = 1.0L, long_seven = 7.0L;
            r->seventh = one / seven;
            r->long_seventh = long_one / long_seven;
            r->manager->switch_to(r->manager->root.get());
        }
    }
};

TEST_F(cothread_test, each_stack_keeps_its_own_rounding)
{
    rounding_t rounding{&manager};
    cothread_t* cothread = manager.create(65536, rounding_t::run, &rounding);
    const int before = std::fegetround();
    std::fesetround(FE_UPWARD);
    manager.switch_to(cothread);
    volatile double one = 1.0, seven = 7.0;
    volatile long double long_one = 1.0L, long_seven = 7.0L;
    const double up = one / seven;
    const long double long_up = long_one / long_seven;
    const int kept = std::fegetround();
    // The mode is put back before the expectations, so that the near_ quotients are not rounded
    // upward too.
    std::fesetround(before);
    EXPECT_EQ(kept, FE_UPWARD);
    volatile double near_one = 1.0, near_seven = 7.0;
    volatile long double near_long_one = 1.0L, near_long_seven = 7.0L;
    EXPECT_EQ(rounding.seventh, near_one / near_seven);
    EXPECT_EQ(rounding.long_seventh, near_long_one / near_long_seven);
    // In binary 1/7 repeats the bits 001, and the first bit dropped is 0 after 53 significant bits
    // as well as after 64. Rounding to nearest therefore goes down for both types, and rounding
    // upward gives a strictly larger result.
    EXPECT_GT(up, rounding.seventh);
    EXPECT_GT(long_up, rounding.long_seventh);
}

TEST_F(cothread_test, guard_is_tested_when_a_cothread_is_left)
{
    counter_t counter{&manager};
    cothread_t* cothread = manager.create(65536, counter_t::run, &counter);
    manager.switch_to(cothread);
    // Switching to the current cothread is nothing, whatever its guard.
    cothread->stack[0] = 0;
    // Setting current by hand makes the manager take the test for the cothread while it still runs
    // on its own stack, so the exception can be caught here.
    manager.current = cothread;
    manager.switch_to(cothread);
    try {
        manager.switch_to(manager.root.get());
        ADD_FAILURE() << "no overrun reported";
    } catch (const zul::string_exception_t& error) {
        EXPECT_STREQ(error.what(), "Cothread stack overrun!");
    }
    // The guard is tested before anything is switched, so the failed call leaves current alone and
    // the test must reset it itself.
    EXPECT_EQ(manager.current, cothread);
    manager.current = manager.root.get();
    // The root has no guard to test.
    cothread->stack[0] = cothread_manager_t::guard_value;
    // Turn 2 ends by leaving the cothread, which tests its guard again; without the repair above
    // that switch would throw on the cothread's stack.
    manager.switch_to(cothread);
    EXPECT_EQ(counter.turns, 2);
}

TEST_F(cothread_test, destroy_keeps_the_order_of_the_rest)
{
    counter_t counter{&manager};
    cothread_t* a = manager.create(65536, counter_t::run, &counter);
    cothread_t* b = manager.create(65536, counter_t::run, &counter);
    cothread_t* c = manager.create(65536, counter_t::run, &counter);
    EXPECT_FALSE(manager.destroy(manager.root.get()));
    EXPECT_EQ(manager.cothreads.size(), 3u);
    EXPECT_TRUE(manager.destroy(b));
    ASSERT_EQ(manager.cothreads.size(), 2u);
    EXPECT_EQ(manager.cothreads[0].get(), a);
    EXPECT_EQ(manager.cothreads[1].get(), c);
    EXPECT_FALSE(manager.destroy(b));
}

void returns(void*) {}
void writes_below_its_stack(void* self)
{
    auto* manager = static_cast<cothread_manager_t*>(self);
    // stack points at its lowest word, so one word less is the first address outside it. volatile
    // keeps the store from being optimised away.
    volatile uint64_t* below = manager->current->stack - 1;
    *below = 0;
}

TEST(cothread_death_test, a_function_must_not_return_nor_write_below_its_stack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            cothread_manager_t manager;
            manager.switch_to(manager.create(65536, returns, nullptr));
        },
        "returned");
    EXPECT_DEATH(
        {
            cothread_manager_t manager;
            manager.switch_to(manager.create(65536, writes_below_its_stack, &manager));
        },
        "");
}

} // namespace
