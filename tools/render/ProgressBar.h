// A progress bar on stderr for renders that take more than about a second. It draws only when
// stderr is a terminal, so logs and pipes get no control characters. An interrupt while it is
// drawn ends its line, so that the shell's prompt starts on a line of its own.
#pragma once

#include <chrono>
#include <cstdint>

class ProgressBar
{
public:
    // `enabled` false: the bar never draws, whatever stderr is.
    ProgressBar(std::int64_t totalFrames, bool enabled);
    // Clears the bar if it was drawn.
    ~ProgressBar();

    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(std::int64_t framesDone);

private:
    using Clock = std::chrono::steady_clock;

    std::int64_t totalFrames;
    bool enabled;
    bool drawn = false;
    Clock::time_point started;
    Clock::time_point lastDrawn;
};
