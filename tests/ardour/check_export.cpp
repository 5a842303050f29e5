// The real-host tests' checker, a thin caller of the product's: writes the notes table as a MIDI
// file, one tick a frame (NotesClip.h), beside the recording, and runs quelbor-render
// --check-host on the two, printing its report. Passes only when the check finds every note on
// its frame (exit 0) at Quelbor's own level on every channel and, given a block size, the piece
// starting a whole number of blocks into the recording, as a recording of a host's output taken
// while the transport rolled does.
// Usage: check_export <quelbor_test_notes.lua> <recording.wav> [<block frames>]

#include "tests/ardour/NotesClip.h"

#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

const std::string kLevel = "level: 0.00 dB on every channel against Quelbor's own; a gain (a "
                           "fader, a pan law) is no fault of timing";
const std::string kStartAt = "start: the piece starts at frame ";

// The tool's standard output, and its exit status (-1 when it did not exit).
int runCheck(const std::string& recording, const std::string& midi, std::string& report)
{
    int output[2];
    if (pipe(output) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const char* arguments[] = {QUELBOR_RENDER_PATH, "--check-host", recording.c_str(), midi.c_str(),
                               nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, QUELBOR_RENDER_PATH, &actions, nullptr,
                                    const_cast<char* const*>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    char buffer[4096];
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(got));
    close(output[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool hasLine(const std::string& report, const std::string& line)
{
    return ("\n" + report).find("\n" + line + "\n") != std::string::npos;
}

// The frame of the recording where the piece starts, from the report's start line.
long startOf(const std::string& report)
{
    const std::size_t at = report.find(kStartAt);
    return at == std::string::npos ? 0 : std::atol(report.c_str() + at + kStartAt.size());
}

} // namespace

int main(int argc, char** argv)
{
    const long block = argc == 4 ? std::atol(argv[3]) : 0;
    if ((argc != 3 && argc != 4) || (argc == 4 && block <= 0))
    {
        std::fprintf(stderr,
                     "usage: %s <quelbor_test_notes.lua> <recording.wav> [<block frames>]\n",
                     argv[0]);
        return 2;
    }
    const std::vector<TestNote> notes = readTestNotes(argv[1]);
    if (notes.empty())
        return 1;
    const std::string midi = std::string(argv[2]) + ".notes.mid";
    if (!writeBytes(midi.c_str(), notesClip(notes, 22050, 120)))
    {
        std::printf("FAILED: cannot write %s\n", midi.c_str());
        return 1;
    }
    std::string report;
    const int status = runCheck(argv[2], midi, report);
    std::fputs(report.c_str(), stdout);
    if (status != 0)
    {
        std::printf("FAILED: quelbor-render --check-host: exit status %d\n", status);
        return 1;
    }
    if (!hasLine(report, kLevel))
    {
        std::printf("FAILED: the recording is not at Quelbor's own level\n");
        return 1;
    }
    if (block > 0 && startOf(report) % block != 0)
    {
        std::printf("FAILED: the piece starts %ld frames into the recording, not a whole number "
                    "of %ld-frame blocks\n",
                    startOf(report), block);
        return 1;
    }
    std::printf("all checks passed\n");
    return 0;
}
