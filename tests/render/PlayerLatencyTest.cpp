// The delay each player reports after a render is the one its plug-in declares, which the timing
// check takes as the delay hosts make up for: a VST3 plug-in's getLatencySamples once active, a
// CLAP plug-in's clap.latency once activated, an LV2 plug-in's latency port as the plug-in writes
// it when run, and Quelbor's none in both formats.
#include "tests/support/TableRows.h"
#include "tools/render/formats/Player.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace
{
struct LatencyRow
{
    const char* name;
    std::string plugin;
    std::int64_t latency;
};

void PrintTo(const LatencyRow& row, std::ostream* out)
{
    *out << row.name;
}

const LatencyRow kLatencyRows[] = {
    {"Lv2LatencyPort", FAKE_LV2_LATENCY_BUNDLE, 100},
    {"Vst3LatencySamples", FAKE_VST3_LATENCY_BUNDLE, 100},
    {"ClapLatencyExtension", FAKE_CLAP_LATENCY_PATH, 100},
    {"QuelborLv2", QUELBOR_LV2_BUNDLE, 0},
    {"QuelborVst3", QUELBOR_VST3_BUNDLE, 0},
};

class PlayerLatency : public testing::TestWithParam<LatencyRow>
{
};

TEST_P(PlayerLatency, IsTheOneThePluginDeclares)
{
    const LatencyRow& row = GetParam();
    const std::unique_ptr<Player> player = openPlayer(choosePlugin(row.plugin, ""), 44100.0f, 64);
    player->play(
        {}, 128, [](const RenderedBlock&) {}, nullptr);
    EXPECT_EQ(player->latency(), row.latency);
}

INSTANTIATE_TEST_SUITE_P(Plugins, PlayerLatency, testing::ValuesIn(kLatencyRows), RowName());
} // namespace
