// quelbor-render --list-plugins: the instruments on this machine, in each format's folders.
#pragma once

#include "tools/render/formats/Player.h"

#include <string>
#include <vector>

struct ListedPlugin
{
    PluginFormat format;
    std::string name;
    std::string path; // what --plugin takes
};

// VST 2.4 libraries (*.so) in VST_PATH, else ~/.vst, /usr/local/lib/vst and /usr/lib/vst; CLAP
// files in CLAP_PATH, else ~/.clap and <prefix>/lib/clap; VST3 bundles in VST3_PATH, else
// ~/.vst3 and <prefix>/lib/vst3; each folder searched below too. LV2 instruments (plug-ins of
// the class lv2:InstrumentPlugin) in lilv's path, LV2_PATH when set. Only LV2 says what is an
// instrument without loading the plug-in, so the other formats list every plug-in file, named by
// its file. Sorted by format, then name.
std::vector<ListedPlugin> listPlugins();

// One line a plug-in: format, name and path, separated by tabs.
std::string pluginListText(const std::vector<ListedPlugin>& plugins);
