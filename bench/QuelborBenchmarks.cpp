// Time per 512-frame block: the plug-in through its module and linked in, against the bare
// loop with the same sounding voices, and the LV2 build's run() and the CLAP build's process()
// against the module. The ratios are printed after the runs; instruction counts, which do not
// move with machine load, come from instruction-ratios.sh, which counts the VST3 build's
// process() too.
#include "bench/BlockCases.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace
{
// 64 blocks of 512 frames are 32768 frames, about 0.74 seconds of sound for each case and
// renderer.
constexpr int kCheckedBlocks = 64;
// The heading of the columns of blocks that carry the most events a call takes.
const std::string kBusyColumn = "+" + std::to_string(kFullQueue) + " ev";

// The name is also the key under which RatioReporter finds a time, so registration and report must
// both build it here. An option that lengthens the registered name, such as UseRealTime, would
// make the lookup miss and print "-". Example: module/voices:4/events:0.
std::string blockName(const char* renderer, BlockCase blockCase)
{
    return std::string(renderer) + "/voices:" + std::to_string(blockCase.voices) +
           "/events:" + std::to_string(blockCase.eventsPerBlock);
}

std::string eventsOnlyName(Boundary boundary)
{
    return std::string(boundaryName(boundary)) +
           "/processEvents/events:" + std::to_string(kFullQueue);
}

void countFrames(benchmark::State& state)
{
    // One iteration is one block. Call this after the timing loop, when the iteration count is
    // final.
    const auto frames = static_cast<double>(state.iterations()) * kBlockFrames;
    state.counters["frames/s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    // As a rate this is seconds of sound per second of measured time: 44.1 million frames per
    // second give 1000.
    state.counters["audio s"] =
        benchmark::Counter(frames / kRealTimeRate, benchmark::Counter::kIsRate);
}

template <typename Renderer> void renderBlocks(benchmark::State& state, Renderer& renderer)
{
    for (auto _ : state)
    {
        renderer.renderBlock();
        // These two calls make the compiler treat the output samples as read, so it cannot drop or
        // postpone the writes being timed.
        benchmark::DoNotOptimize(renderer.left().data());
        benchmark::ClobberMemory();
    }
    countFrames(state);
}

void pluginBlocks(benchmark::State& state, Boundary boundary, BlockCase blockCase)
{
    // Built before the timing loop, so loading, starting and the block of note-ons are not
    // measured. The library may call this function several times while it settles the iteration
    // count, and each call gets a new instance.
    PluginBlocks plugin(boundary, blockCase);
    renderBlocks(state, plugin);
}

void lv2Blocks(benchmark::State& state, BlockCase blockCase)
{
    Lv2Blocks plugin(blockCase);
    renderBlocks(state, plugin);
}

void clapBlocks(benchmark::State& state, BlockCase blockCase)
{
    ClapBlocks plugin(blockCase);
    renderBlocks(state, plugin);
}

void bareBlocks(benchmark::State& state, BlockCase blockCase)
{
    BareBlocks bare(blockCase);
    renderBlocks(state, bare);
}

void eventsOnly(benchmark::State& state, Boundary boundary)
{
    // No voices are started, and the loop never calls processReplacing. The frame rates reported
    // here therefore count frames whose events were handed over, not frames rendered.
    PluginBlocks plugin(boundary, BlockCase{0, kFullQueue});
    for (auto _ : state)
    {
        plugin.sendEvents();
        benchmark::ClobberMemory();
    }
    countFrames(state);
}

void registerBenchmarks()
{
    for (const int voices : kVoiceCounts)
    {
        for (const Boundary boundary : {Boundary::module, Boundary::linked})
        {
            for (const int events : kEventCounts)
            {
                const BlockCase blockCase{voices, events};
                benchmark::RegisterBenchmark(blockName(boundaryName(boundary), blockCase).c_str(),
                                             pluginBlocks, boundary, blockCase)
                    ->Unit(benchmark::kMicrosecond);
            }
        }
        for (const int events : kEventCounts)
        {
            const BlockCase blockCase{voices, events};
            benchmark::RegisterBenchmark(blockName("lv2", blockCase).c_str(), lv2Blocks, blockCase)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(blockName("clap", blockCase).c_str(), clapBlocks,
                                         blockCase)
                ->Unit(benchmark::kMicrosecond);
        }
        // The bare loop takes no events, so it has one case per voice count, and the report
        // divides both the quiet and the busy plug-in times by it.
        const BlockCase bareCase{voices, 0};
        benchmark::RegisterBenchmark(blockName("bare", bareCase).c_str(), bareBlocks, bareCase)
            ->Unit(benchmark::kMicrosecond);
    }
    // These keep the library's default time unit, unlike the block benchmarks above; ReportRuns
    // converts by each run's own unit.
    for (const Boundary boundary : {Boundary::module, Boundary::linked})
        benchmark::RegisterBenchmark(eventsOnlyName(boundary).c_str(), eventsOnly, boundary);
}

// The console report, followed by the time ratios of the runs it saw (medians when repeated).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {} // plain text: the report goes into logs

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            // Single runs have no aggregate name. When runs are repeated, the library reports the
            // aggregates after them under the same run name, so the median replaces the last
            // single time, while mean and deviation are passed over. The time is per iteration in
            // the run's unit: 2.5 microseconds are divided by 1e6 to give 2.5e-6 seconds per
            // block.
            if (run.aggregate_name.empty() || run.aggregate_name == "median")
                secondsPerBlock[run.run_name.str()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }

    void Finalize() override
    {
        // The base class finishes its own report first, so the ratios follow it on the same
        // stream.
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        // setw holds for one item only, so each heading sets its own width. The widths must match
        // those of the rows below: 6, then 9, 9, 13 for each boundary, then 13, 9 for each format.
        out << "\nTime ratios per block (plug-in / bare loop with the same voices; the goals are "
               "on instructions, see instruction-ratios.sh)\n"
            << "voices" << std::setw(9) << "module" << std::setw(9) << kBusyColumn << std::setw(13)
            << "events/none" << std::setw(9) << "linked" << std::setw(9) << kBusyColumn
            << std::setw(13) << "events/none" << std::setw(13) << "lv2/module" << std::setw(9)
            << kBusyColumn << std::setw(13) << "clap/module" << std::setw(9) << kBusyColumn << '\n';
        for (const int voices : kVoiceCounts)
        {
            const std::string bare = blockName("bare", {voices, 0});
            out << std::setw(6) << voices;
            for (const Boundary boundary : {Boundary::module, Boundary::linked})
            {
                const std::string none = blockName(boundaryName(boundary), {voices, 0});
                const std::string busy = blockName(boundaryName(boundary), {voices, kFullQueue});
                // For example, with 2.0 microseconds for the bare loop, 3.0 without events and 3.3
                // with them, the three columns read 1.500, 1.650 and 1.100.
                out << std::setw(9) << ratio(none, bare) << std::setw(9) << ratio(busy, bare)
                    << std::setw(13) << ratio(busy, none);
            }
            for (const char* format : {"lv2", "clap"})
            {
                // Here the module's time with the same events is the divisor, so the ratio shows
                // the format's cost and not that of the events.
                for (const int events : kEventCounts)
                    out << std::setw(events == 0 ? 13 : 9)
                        << ratio(blockName(format, {voices, events}),
                                 blockName("module", {voices, events}));
            }
            out << '\n';
        }
        out << "0 voices through the module: " << nanosecondsPerFrame(blockName("module", {0, 0}))
            << " ns per frame, " << nanosecondsPerFrame(blockName("module", {0, kFullQueue}))
            << " ns with " << kFullQueue << " events per block\n";
    }

private:
    // Both texts are "-" for a case the run left out.
    std::string ratio(const std::string& numerator, const std::string& denominator) const
    {
        // A NaN on either side of the division carries through to formatted, so one missing run is
        // enough to give "-".
        return formatted(seconds(numerator) / seconds(denominator), 3);
    }

    std::string nanosecondsPerFrame(const std::string& name) const
    {
        // A block of 1.024 microseconds is 1024 nanoseconds over 512 frames, or 2.00 per frame.
        return formatted(seconds(name) * 1e9 / kBlockFrames, 2);
    }

    // NaN for a case that did not run.
    double seconds(const std::string& name) const
    {
        // Looked up with find, since indexing the map would add a time of 0 for a missing case and
        // turn the ratio into a false number.
        const auto found = secondsPerBlock.find(name);
        return found != secondsPerBlock.end() ? found->second : std::nan("");
    }

    static std::string formatted(double value, int decimals)
    {
        if (std::isnan(value))
            return "-";
        std::ostringstream text;
        text << std::fixed << std::setprecision(decimals) << value;
        return text.str();
    }

    // Keyed by run name; ReportRuns fills it as results arrive and Finalize reads it once all runs
    // are over.
    std::map<std::string, double> secondsPerBlock;
};
} // namespace

int main(int argc, char** argv)
{
    // Removes the library's own flags from argv, so whatever remains is unknown to it and ends the
    // program below.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Checked before anything is timed, whatever benchmarks the flags select: a ratio means
    // something only if both sides compute the same samples.
    const std::string difference = findBitDifference(kCheckedBlocks);
    if (!difference.empty())
    {
        std::cerr << "The bare loop does not compute the plug-in's samples: " << difference << '\n';
        return 1;
    }
    registerBenchmarks();
    RatioReporter reporter;
    // Given a reporter, the library uses it in place of its own console report and calls its
    // ReportRuns and Finalize from here, so it must outlive this call.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
