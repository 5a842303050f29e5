// A fixed render for callgrind: builds one renderer, then renders BLOCKS blocks inside the
// counted*() functions, which instruction-ratios.sh has callgrind count alone. With
// `events-only` the plug-in takes each block's events and renders nothing (not for lv2, clap and
// vst3, whose run() and process() do both); with `pressure` the events are poly pressure rather
// than controllers, as they always are for vst3, which has no controller events.
//
//   quelbor_count_instructions BLOCKS module|linked|lv2|clap|vst3|bare VOICES EVENTS_PER_BLOCK
//                              [events-only|pressure]
#include "bench/BlockCases.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

template <typename Renderer> void renderBlocks(Renderer& renderer, int blocks)
{
    for (int i = 0; i < blocks; ++i)
        renderer.renderBlock();
}

// Outside any namespace and never inlined, so callgrind finds them by these names.
__attribute__((noinline)) void countedBlocks(PluginBlocks& plugin, int blocks)
{
    renderBlocks(plugin, blocks);
}

__attribute__((noinline)) void countedBlocks(Lv2Blocks& lv2, int blocks)
{
    renderBlocks(lv2, blocks);
}

__attribute__((noinline)) void countedBlocks(ClapBlocks& clap, int blocks)
{
    renderBlocks(clap, blocks);
}

__attribute__((noinline)) void countedBlocks(Vst3Blocks& vst3, int blocks)
{
    renderBlocks(vst3, blocks);
}

__attribute__((noinline)) void countedBlocks(BareBlocks& bare, int blocks)
{
    renderBlocks(bare, blocks);
}

__attribute__((noinline)) void countedEvents(PluginBlocks& plugin, int blocks)
{
    for (int i = 0; i < blocks; ++i)
        plugin.sendEvents();
}

int main(int argc, char** argv)
{
    const bool eventsOnly = argc == 6 && std::strcmp(argv[5], "events-only") == 0;
    const bool pressure = argc == 6 && std::strcmp(argv[5], "pressure") == 0;
    if (argc < 5 || argc > 6 || (argc == 6 && !eventsOnly && !pressure))
    {
        std::cerr << "usage: " << argv[0]
                  << " BLOCKS module|linked|lv2|clap|vst3|bare VOICES EVENTS_PER_BLOCK"
                     " [events-only|pressure]\n";
        return 2;
    }
    const int blocks = std::atoi(argv[1]);
    const char* renderer = argv[2];
    const bool vst3 = std::strcmp(renderer, "vst3") == 0;
    const BlockCase blockCase{std::atoi(argv[3]), std::atoi(argv[4]),
                              pressure || vst3 ? BlockEvents::pressure : BlockEvents::controls};
    if (std::strcmp(renderer, "bare") == 0)
    {
        BareBlocks bare(blockCase);
        countedBlocks(bare, blocks);
        return 0;
    }
    if (vst3)
    {
        Vst3Blocks plugin(blockCase);
        countedBlocks(plugin, blocks);
        return 0;
    }
    if (std::strcmp(renderer, "lv2") == 0)
    {
        Lv2Blocks lv2(blockCase);
        countedBlocks(lv2, blocks);
        return 0;
    }
    if (std::strcmp(renderer, "clap") == 0)
    {
        ClapBlocks clap(blockCase);
        countedBlocks(clap, blocks);
        return 0;
    }
    PluginBlocks plugin(std::strcmp(renderer, "linked") == 0 ? Boundary::linked : Boundary::module,
                        blockCase);
    if (eventsOnly)
        countedEvents(plugin, blocks);
    else
        countedBlocks(plugin, blocks);
    return 0;
}
