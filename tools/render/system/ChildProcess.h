// The primitives of a child process that renders (ChildRender.h runs the renders): the fork,
// after which the child dies with the tool, even by SIGKILL, and leaves no core file; the pipes
// it speaks on; and the figures it hands back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <sys/types.h>

// Flushes what the tool has buffered (the child would write it again) and forks. In the child
// (0 returned) a write beyond the file-size limit fails instead of ending the process, so that
// the render says why. Throws std::runtime_error when no process can be made.
pid_t startChildProcess();

// Ends at once, writing nothing and unwinding nothing, a copy of a child that a plug-in forked
// and that came back into the tool: only the child itself may write, commit or report its render.
// Does nothing in the child, or in a process that is no child.
void endForkedCopy();

// The processors this process may run on (its CPU mask, as taskset sets it), at least 1: as
// many children at once as that keep it busy.
int processorsToRunOn();

// A pipe whose ends close on exec; throws std::runtime_error when none can be made.
struct Pipe
{
    int read = -1;
    int write = -1;
};
Pipe makePipe();

// Reads what is there without waiting, handing each piece to `take`; false once the writer has
// closed its end.
bool readAvailable(int descriptor, const std::function<void(const char*, std::size_t)>& take);

// What a child hands its parent: figures in this machine's own form, appended in order and
// taken back in the same order from `at`; a figure past the end is 0.
void appendNumbers(std::string& message, std::initializer_list<std::int64_t> numbers);
void appendReal(std::string& message, double real);
std::int64_t takeNumber(const std::string& message, std::size_t& at);
double takeReal(const std::string& message, std::size_t& at);
