// Every signal that ends a program (Ctrl-C, a closed terminal, kill with any signal that
// terminates, a timer, a CPU-time limit, a broken pipe, a crash) ends a render as it ends any
// program, after undoing what a half-done render would leave behind: a temporary file of its
// WAV file where the file system has no unnamed files, a progress line on the terminal without
// its line end, and the render's child process, which is handed the same signal. A signal
// ignored when the program started (as under nohup) stays ignored. SIGKILL cannot be handled:
// what it must not leave behind has no name (OutputFile.h) or dies with the tool (ChildProcess.h).
#pragma once

#include <signal.h>
#include <sys/types.h>

// `path` is removed when an interrupt comes, until the next call (null: nothing is removed). It
// must stay valid that long.
void removeOnInterrupt(const char* path);

// While `open` is true, an interrupt first ends the line on stderr.
void endLineOnInterrupt(bool open);

// Until the next call (0: none), an interrupt is first handed to `child`, which is given a
// moment to end by it (ending its own progress line) and is then killed.
void forwardInterruptsTo(pid_t child);

// Holds the interrupts back while it lives, so that none comes between the creation of a file
// and its registration; one that came meanwhile arrives when it ends.
class InterruptsHeld
{
public:
    InterruptsHeld();
    ~InterruptsHeld();

    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t before;
};
