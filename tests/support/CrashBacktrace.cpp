// Preloaded into a host we did not write (LD_PRELOAD), so that a crash says where it happened.
// Ardour 7.3 headless installs no handler of its own and glibc no longer prints a backtrace, so
// a crash leaves at most a line such as "munmap_chunk(): invalid pointer": nothing tells a crash
// inside the plug-in from one of the host's own. On SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT
// this writes the crashing thread's frames to standard error between two marker lines, each frame
// as "file(symbol+offset)[address]" with the file of the library it lies in, then lets the signal
// end the process as it would have, so the host's exit status is unchanged.
//
//   crash backtrace: signal 11
//   /path/to/Quelbor.so(+0x1234)[0x7f0000001234]
//   ...
//   end of crash backtrace
//
// The handler uses only calls that neither allocate nor lock the heap, which may be the very thing
// that is broken: write, backtrace (whose unwinder is loaded beforehand) and backtrace_symbols_fd.

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace
{

constexpr int kCaughtSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 128;

// The main thread reports on a stack of its own, so that an overflow of its stack is reported
// too; other threads report on theirs, which serves every crash but an overflow.
alignas(16) char alternateStack[64 * 1024];

void writeText(const char* text)
{
    const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
    static_cast<void>(ignored);
}

// Writes `value` in decimal without the C library's formatting, which may allocate.
void writeNumber(int value)
{
    char digits[16];
    char* start = digits + sizeof digits - 1;
    *start = '\0';
    do
    {
        *--start = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && start > digits);
    writeText(start);
}

void reportCrash(int signal)
{
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    writeText("crash backtrace: signal ");
    writeNumber(signal);
    writeText("\n");
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    writeText("end of crash backtrace\n");
    // SA_RESETHAND has restored the default action: a fault ends the process when its instruction
    // runs again, and a raised signal, held until the handler returns, ends it then.
    raise(signal);
}

__attribute__((constructor)) void installCrashBacktrace()
{
    // The first backtrace loads the unwinder, which allocates: done here, not in the handler.
    void* frame;
    backtrace(&frame, 1);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action
    {
    };
    action.sa_handler = reportCrash;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kCaughtSignals)
        sigaction(signal, &action, nullptr);
}

} // namespace
