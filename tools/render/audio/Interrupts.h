// Ctrl-C, a closed terminal or a plain `kill` (SIGINT, SIGHUP, SIGTERM) end a render as they end
// any program, after undoing what a half-done render would leave behind: the temporary file of
// its WAV file, and a progress line on the terminal without its line end. A signal ignored when
// the program started (as under nohup) stays ignored.
#pragma once

#include <signal.h>

// `path` is removed when an interrupt comes, until the next call (null: nothing is removed). It
// must stay valid that long.
void removeOnInterrupt(const char* path);

// While `open` is true, an interrupt first ends the line on stderr.
void endLineOnInterrupt(bool open);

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
