// The one way the tool runs a render, or anything else that loads a plug-in, in a child process:
// plain renders and every check alike. Each piece of work runs in a child of its own (its
// primitives: ChildProcess.h), hands its figures back on a pipe, and ends; whatever the plug-in
// does to the child (exit, crash, abort, a signal, a hang) fails that piece only, in one line.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Runs in the child. Returns the figures the parent gets back; throws std::exception for a
// failure, whose what() is the line the parent gets.
using ChildWork = std::function<std::string()>;

// Where a child's stdout and stderr go.
enum class ChildOutputTo
{
    Tool,    // the tool's own, as the child's render stands for the tool's
    Parent,  // a pipe to the parent, which hands it to `output` (runInChildren)
    Nowhere, // /dev/null
};

struct ChildSettings
{
    // Children at work at once, at least 1.
    int parallel = 1;
    // A child still running this long after it started is ended and fails; 0 for no limit.
    double timeoutSeconds = 0.0;
    // The child leads a process group, which is ended with it: what its plug-in started too.
    bool ownProcessGroup = false;
    ChildOutputTo output = ChildOutputTo::Tool;
    // An interrupt of the tool is handed to the children first (Interrupts.h), as when the
    // child's render stands for the tool's own.
    bool interruptsForwarded = false;
};

struct ChildResult
{
    std::string figures; // what the work returned, when it succeeded
    // Empty when the work succeeded; else one line, which begins with the plug-in's path when
    // the child did not say why itself.
    std::string failure;
    bool saidWhy = false;  // the failure is the work's own message
    bool timedOut = false; // the child was ended at the time limit
    int status = 0;        // the child's wait status

    bool succeeded() const { return failure.empty(); }
};

// What a child wrote to its stdout or stderr, with the index of its work (ChildOutputTo::Parent).
using ChildOutput = std::function<void(std::size_t index, const char* bytes, std::size_t count)>;

// Runs every piece of `work`, at most settings.parallel at a time, and returns the results in
// the order given. `pluginPath` begins the line of a child that ended without saying why or
// ran out of time. Throws std::runtime_error only when a child process or its pipes cannot be
// made, or a child cannot be waited for.
std::vector<ChildResult> runInChildren(const std::vector<ChildWork>& work,
                                       const std::string& pluginPath, const ChildSettings& settings,
                                       const ChildOutput& output = nullptr);
