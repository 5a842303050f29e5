// CallGuard: which of a host's calls holds an instance, a block on the audio thread or a call that
// changes the instance's state (activate, deactivate, reset, set-up). The formats forbid the two
// at once only by convention; a host that breaks it, from another thread or from a callback
// inside the block, finds the instance held and is turned away: nobody waits, so the audio
// thread never blocks on a state call, nor a state call on a block.
//
// Real-time safe: one lock-free atomic, no system call.
#pragma once

#include <atomic>

class CallGuard
{
public:
    enum class Holder
    {
        nobody,
        block,
        change,
    };

    // Holds the guard for `holder` for the scope's life when nobody held it; false (and nothing
    // held) when another call holds it, this thread's own enclosing call included.
    class Scope
    {
    public:
        Scope(CallGuard& guard, Holder holder) noexcept : guard(guard)
        {
            Holder expected = Holder::nobody;
            held = guard.holder.compare_exchange_strong(expected, holder, std::memory_order_acquire,
                                                        std::memory_order_relaxed);
        }
        ~Scope()
        {
            if (held)
                guard.holder.store(Holder::nobody, std::memory_order_release);
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        explicit operator bool() const noexcept { return held; }

    private:
        CallGuard& guard;
        bool held;
    };

private:
    // A lock inside the atomic would be a lock on the audio path.
    static_assert(std::atomic<Holder>::is_always_lock_free, "the guard must not lock");

    std::atomic<Holder> holder{Holder::nobody};
};
