#include "tools/render/system/Interrupts.h"

#include <atomic>
#include <csignal>
#include <ctime>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Every signal whose default action ends the program, but SIGKILL and SIGSTOP, which cannot be
// handled, and SIGXFSZ, which a render ignores so that the write fails and says why.
constexpr int kInterrupts[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
                               SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE, SIGPOLL, SIGPWR,  SIGSYS,
                               SIGTRAP,   SIGABRT, SIGBUS,  SIGFPE,  SIGILL,  SIGSEGV, SIGSTKFLT};
// How long a child is given to end by the signal handed to it, in steps of 10 ms.
constexpr int kChildEndingSteps = 100;

std::atomic<const char*> removedOnInterrupt{nullptr};
std::atomic<bool> lineOpen{false};
std::atomic<pid_t> forwardedTo{0};
static_assert(std::atomic<const char*>::is_always_lock_free, "a signal handler reads it");
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler reads it");
static_assert(std::atomic<pid_t>::is_always_lock_free, "a signal handler reads it");

// Only calls that are safe in a signal handler.
void endChild(pid_t child, int number)
{
    kill(child, number);
    const timespec step{0, 10 * 1000 * 1000};
    for (int waited = 0; waited < kChildEndingSteps; ++waited)
    {
        if (waitpid(child, nullptr, WNOHANG) != 0)
            return;
        nanosleep(&step, nullptr);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

void undoAndEnd(int number)
{
    if (const char* path = removedOnInterrupt.load())
        unlink(path);
    if (const pid_t child = forwardedTo.load())
        endChild(child, number);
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
        // Any other interrupt waits until this one is undone.
        for (const int other : kInterrupts)
            sigaddset(&action.sa_mask, other);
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

void forwardInterruptsTo(pid_t child)
{
    handleInterrupts();
    forwardedTo = child;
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
