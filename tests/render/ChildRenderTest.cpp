// The one way the tool runs work in a child process: what the parent gets back however the child
// ends, in the order the work was given, with its output handed over when asked.
#include "tools/render/system/ChildRender.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr const char* kPlugin = "plug.so";
// Figures are bytes, a zero among them.
const std::string kFigures{'1', '2', '\0', '3', '4'};

// One way for a child to end. Only the row whose work throws expects saidWhy, since its failure
// line is the child's own text, passed on unchanged; the exit, signal and hang rows expect a line
// that says how the child ended, after the plug-in's name.
struct Case
{
    const char* name;
    ChildWork work;
    double timeoutSeconds;
    bool succeeded;
    bool saidWhy;
    bool timedOut;
    std::string expected; // the figures, or the failure's line
};

TEST(ChildRender, TellsHowEachChildEnded)
{
    const Case cases[] = {
        {"figures", [] { return kFigures; }, 0.0, true, false, false, kFigures},
        {"no figures", [] { return std::string(); }, 0.0, true, false, false, ""},
        {"its own failure", []() -> std::string { throw std::runtime_error("plug.so: refused"); },
         0.0, false, true, false, "plug.so: refused"},
        {"an exit", []() -> std::string { _exit(3); }, 0.0, false, false, false,
         "plug.so: the plug-in ended the render with exit status 3 before it was complete"},
        {"a signal",
         []() -> std::string
         {
             // SIGTERM's default action ends the process. The pause keeps the child from returning
             // an empty string, which would count as success, if it were still running after kill.
             kill(getpid(), SIGTERM);
             pause();
             return "";
         },
         0.0, false, false, false, "plug.so: the render ended by signal 15 (Terminated)"},
        {"a hang",
         []() -> std::string
         {
             // pause returns once a signal handler has run, so the loop makes the time limit the
             // only way out.
             for (;;)
                 pause();
         },
         0.25, false, false, true,
         "plug.so: the render did not finish within 0.25 s (the time limit, --timeout)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ChildSettings settings;
        settings.timeoutSeconds = c.timeoutSeconds;
        const std::vector<ChildResult> results = runInChildren({c.work}, kPlugin, settings);
        // An assertion rather than an expectation, because front() on an empty vector is
        // undefined.
        ASSERT_EQ(results.size(), 1u);
        const ChildResult& result = results.front();
        EXPECT_EQ(result.succeeded(), c.succeeded);
        EXPECT_EQ(result.saidWhy, c.saidWhy);
        EXPECT_EQ(result.timedOut, c.timedOut);
        // Compared as whole strings, so the bytes after the zero in kFigures count too.
        EXPECT_EQ(c.succeeded ? result.figures : result.failure, c.expected);
    }
}

TEST(ChildRender, ResultsAndOutputInTheOrderOfTheWork)
{
    std::vector<ChildWork> work;
    for (int i = 0; i < 5; ++i)
        work.push_back(
            [i]
            {
                const std::string line = "child " + std::to_string(i) + "\n";
                // Unbuffered, as a plug-in's own writes may be; and on both streams.
                (void)!write(i % 2 == 0 ? STDOUT_FILENO : STDERR_FILENO, line.data(), line.size());
                return std::to_string(i * 10);
            });
    ChildSettings settings;
    // Five pieces of work, two at a time: children overlap and may end out of order, yet result i
    // must still belong to work i.
    settings.parallel = 2;
    settings.ownProcessGroup = true;
    settings.output = ChildOutputTo::Parent;
    // Sized before the run because the callback uses at(), which throws for an index above 4; it
    // appends, so a child's output may arrive in several pieces.
    std::vector<std::string> output(work.size());
    const std::vector<ChildResult> results =
        runInChildren(work, kPlugin, settings,
                      [&output](std::size_t index, const char* bytes, std::size_t count)
                      { output.at(index).append(bytes, count); });
    ASSERT_EQ(results.size(), work.size());
    for (std::size_t i = 0; i < work.size(); ++i)
    {
        EXPECT_TRUE(results[i].succeeded()) << results[i].failure;
        // For i = 3 the figures are "30" and the output, sent through stderr, is "child 3" with
        // its newline.
        EXPECT_EQ(results[i].figures, std::to_string(i * 10));
        EXPECT_EQ(output[i], "child " + std::to_string(i) + "\n");
    }
}
} // namespace
