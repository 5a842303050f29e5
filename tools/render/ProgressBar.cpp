/*
 * Redraws a single line on stderr while frames are rendered and wipes it at the end. update() can
 * be called for every block, since it returns early during the first second and then until 100 ms
 * have passed since the last drawing. The first drawing sets drawn, which the destructor checks
 * before it clears anything.
 */
#include "tools/render/ProgressBar.h"

#include "tools/render/system/Interrupts.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace
{
constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 40;
} // namespace

ProgressBar::ProgressBar(std::int64_t totalFrames, bool enabled)
    : totalFrames(totalFrames), enabled(enabled && isatty(STDERR_FILENO) == 1),
      started(Clock::now())
{
}

ProgressBar::~ProgressBar()
{
    if (!drawn)
        return;
    // Blanks 48 columns, enough for the 47 drawn: 42 of bar and brackets, a space, and "100%".
    std::fprintf(stderr, "\r%*s\r", kBarWidth + 8, "");
    endLineOnInterrupt(false);
}

void ProgressBar::update(std::int64_t framesDone)
{
    if (!enabled || totalFrames <= 0)
        return;
    const Clock::time_point now = Clock::now();
    if (now - started < kQuietStart || (drawn && now - lastDrawn < kRedrawInterval))
        return;
    // Multiplies before dividing, as whole numbers would otherwise give 0: 500 of 2000 frames fill
    // 10 cells, 25%.
    const auto filled = static_cast<int>(framesDone * kBarWidth / totalFrames);
    const auto percent = static_cast<int>(framesDone * 100 / totalFrames);
    // Before the line is drawn, so that an interrupt that comes once it shows always ends it.
    if (!drawn)
        endLineOnInterrupt(true);
    std::fprintf(stderr, "\r[%s%s] %3d%%",
                 std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(kBarWidth - filled), ' ').c_str(), percent);
    std::fflush(stderr);
    drawn = true;
    lastDrawn = now;
}
