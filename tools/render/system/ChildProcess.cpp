#include "tools/render/system/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// The child this process is, 0 in the tool itself.
pid_t renderChild = 0;
// The exit status of a forked copy that ended, which no one waits for.
constexpr int kForkedCopyStatus = 1;
} // namespace

pid_t startChildProcess()
{
    const pid_t parent = getpid();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error(std::string("cannot start a render: ") + std::strerror(errno));
    if (child > 0)
        return child;
    prctl(PR_SET_PDEATHSIG, SIGKILL); // no render goes on after the tool has gone
    if (getppid() != parent)          // it went before the line above
        _exit(1);
    renderChild = getpid();
    // A crashing plug-in leaves no core file in the user's folder.
    const rlimit noCoreFile{0, 0};
    setrlimit(RLIMIT_CORE, &noCoreFile);
    // A write over the file-size limit fails, and says so, rather than ending the render.
    std::signal(SIGXFSZ, SIG_IGN);
    return 0;
}

void endForkedCopy()
{
    if (renderChild != 0 && getpid() != renderChild)
        _exit(kForkedCopyStatus);
}

int processorsToRunOn()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return CPU_COUNT(&allowed);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 1 ? static_cast<int>(online) : 1;
}

Pipe makePipe()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot start a render: ") + std::strerror(errno));
    return Pipe{ends[0], ends[1]};
}

bool readAvailable(int descriptor, const std::function<void(const char*, std::size_t)>& take)
{
    char piece[4096];
    for (;;)
    {
        const ssize_t got = read(descriptor, piece, sizeof piece);
        if (got > 0)
        {
            take(piece, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

void appendNumbers(std::string& message, std::initializer_list<std::int64_t> numbers)
{
    for (const std::int64_t number : numbers)
        message.append(reinterpret_cast<const char*>(&number), sizeof number);
}

void appendReal(std::string& message, double real)
{
    message.append(reinterpret_cast<const char*>(&real), sizeof real);
}

std::int64_t takeNumber(const std::string& message, std::size_t& at)
{
    std::int64_t number = 0;
    if (at + sizeof number <= message.size())
        std::memcpy(&number, message.data() + at, sizeof number);
    at += sizeof number;
    return number;
}

double takeReal(const std::string& message, std::size_t& at)
{
    double real = 0.0;
    if (at + sizeof real <= message.size())
        std::memcpy(&real, message.data() + at, sizeof real);
    at += sizeof real;
    return real;
}
