/*
 * Undoes a half-done render when an interrupt ends the program. The setters store what to undo in
 * two atomics, which the signal handler reads, and install that handler on their first call;
 * InterruptsHeld blocks the same signals for a stretch of code and then puts the earlier mask
 * back.
 */
#include "tools/render/audio/Interrupts.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace
{
constexpr int kInterrupts[] = {SIGINT, SIGHUP, SIGTERM};

std::atomic<const char*> removedOnInterrupt{nullptr};
std::atomic<bool> lineOpen{false};
static_assert(std::atomic<const char*>::is_always_lock_free, "a signal handler reads it");
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler reads it");

// Uses only calls that POSIX allows inside a signal handler, since it may cut into any code. The
// default action is restored before the raise, so that the signal ends the program instead of
// coming back here.
void undoAndEnd(int number)
{
    if (const char* path = removedOnInterrupt.load())
        unlink(path);
    if (lineOpen.load())
    {
        const ssize_t ignored = write(STDERR_FILENO, "\n", 1);
        static_cast<void>(ignored);
    }
    std::signal(number, SIG_DFL);
    std::raise(number); // delivered on return: the program ends as the signal would end it
}

void handleInterrupts()
{
    static bool handled = false;
    if (handled)
        return;
    handled = true;
    for (const int number : kInterrupts)
    {
        struct sigaction current = {};
        sigaction(number, nullptr, &current);
        if (current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = undoAndEnd;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, nullptr);
    }
}
} // namespace

void removeOnInterrupt(const char* path)
{
    handleInterrupts();
    removedOnInterrupt = path;
}

void endLineOnInterrupt(bool open)
{
    handleInterrupts();
    lineOpen = open;
}

InterruptsHeld::InterruptsHeld()
{
    sigset_t held;
    sigemptyset(&held);
    for (const int number : kInterrupts)
        sigaddset(&held, number);
    sigprocmask(SIG_BLOCK, &held, &before);
}

InterruptsHeld::~InterruptsHeld()
{
    sigprocmask(SIG_SETMASK, &before, nullptr);
}
