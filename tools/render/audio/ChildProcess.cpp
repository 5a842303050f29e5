#include "tools/render/audio/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

pid_t startChildProcess()
{
    // Taken before the fork, so that the child can compare it with getppid(): a parent that died
    // before prctl took effect sends no death signal, but the child then has another parent.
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
    // A crashing plug-in leaves no core file in the user's folder.
    const rlimit noCoreFile{0, 0};
    setrlimit(RLIMIT_CORE, &noCoreFile);
    // A write over the file-size limit fails, and says so, rather than ending the render.
    std::signal(SIGXFSZ, SIG_IGN);
    return 0;
}

int waitForChild(pid_t child)
{
    int status = 0;
    // A signal handled during the wait interrupts waitpid without the child having ended, so the
    // wait starts again.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error(std::string("cannot wait for a render: ") +
                                     std::strerror(errno));
    return status;
}

std::string endingOfRender(int status, const std::string& pluginPath)
{
    if (WIFSIGNALED(status))
        return pluginPath + ": the render ended by signal " + std::to_string(WTERMSIG(status)) +
               " (" + strsignal(WTERMSIG(status)) + ")";
    return pluginPath + ": the plug-in ended the render with exit status " +
           std::to_string(WEXITSTATUS(status)) + " before it was complete";
}
