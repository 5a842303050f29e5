// A write to a file descriptor that goes on until every byte is written, whatever a pipe takes
// at a time and through calls that a signal interrupts; a copy of a child that a plug-in forked
// never writes (ChildProcess.h's endForkedCopy).
#pragma once

#include <cstddef>

// Returns the bytes written: fewer than `count` only when a write failed, with errno set.
std::size_t writeAll(int descriptor, const void* bytes, std::size_t count);
