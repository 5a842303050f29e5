#include "tools/render/OutputFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Ctrl-C, a closed terminal or a plain `kill` would otherwise end a long render with its
// half-written temporary file left behind.
constexpr int kInterrupts[] = {SIGINT, SIGHUP, SIGTERM};

// The temporary file an interrupt removes; null when there is none.
std::atomic<const char*> removedOnInterrupt{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "a signal handler reads it");

void removeAndEnd(int number)
{
    if (const char* path = removedOnInterrupt.load())
        unlink(path);
    std::signal(number, SIG_DFL);
    std::raise(number); // delivered on return: the program ends as the signal would end it
}

// A signal ignored when the program started (as under nohup) stays ignored.
void handleInterrupts()
{
    for (const int number : kInterrupts)
    {
        struct sigaction current = {};
        sigaction(number, nullptr, &current);
        if (current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = removeAndEnd;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, nullptr);
    }
}

// Holds the interrupts back while it lives, so that none comes between the temporary file's
// creation and its registration; one that came meanwhile arrives when it ends.
class InterruptsHeld
{
public:
    InterruptsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int number : kInterrupts)
            sigaddset(&held, number);
        sigprocmask(SIG_BLOCK, &held, &before);
    }
    ~InterruptsHeld() { sigprocmask(SIG_SETMASK, &before, nullptr); }

    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t before;
};

[[noreturn]] void failWithErrno()
{
    throw OutputFileError(std::string("cannot write: ") + std::strerror(errno));
}

// mkstemp makes its file private; the finished file gets the permissions of any new file.
void giveUsualPermissions(int descriptor)
{
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
}
} // namespace

OutputFile::OutputFile(const std::string& target) : target(target)
{
    std::error_code ignored;
    if (std::filesystem::is_directory(target, ignored))
        throw OutputFileError("cannot write: it is a directory");
    handleInterrupts();
    const InterruptsHeld held;
    temporary = target + ".tmp-XXXXXX";
    fileDescriptor = mkstemp(temporary.data());
    if (fileDescriptor < 0)
        failWithErrno();
    giveUsualPermissions(fileDescriptor);
    removedOnInterrupt = temporary.c_str();
}

OutputFile::~OutputFile()
{
    if (fileDescriptor >= 0)
        ::close(fileDescriptor);
    if (!committed)
        std::remove(temporary.c_str());
    removedOnInterrupt = nullptr;
}

void OutputFile::commit()
{
    const int closed = ::close(fileDescriptor);
    fileDescriptor = -1;
    if (closed != 0 || std::rename(temporary.c_str(), target.c_str()) != 0)
        failWithErrno();
    committed = true;
    removedOnInterrupt = nullptr;
}
