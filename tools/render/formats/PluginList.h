// quelbor-render --list-plugins: the instruments on this machine, in each format's folders.
#pragma once

#include "tools/render/formats/Player.h"

#include <string>
#include <vector>

struct ListedPlugin
{
    PluginFormat format;
    std::string name;
    std::string path;       // what --plugin takes: a file, a bundle, or an LV2 plug-in's URI
    std::string unloadable; // why the tool cannot load it; empty when it can
};

// Instruments only, each as far as its format can tell:
// - VST 2.4 libraries (*.so) in VST_PATH, else ~/.vst, ~/.lxvst and the vst and lxvst folders
//   of /usr/local/lib and /usr/lib; CLAP files in CLAP_PATH, else ~/.clap and the lib/clap
//   folders; VST3 bundles in VST3_PATH, else ~/.vst3 and the lib/vst3 folders; each folder
//   searched below too, but not into another format's bundle. Each is loaded in a child process
//   of its own with a time limit and kept when it is an instrument (the synth flag or category;
//   the feature "instrument"; a class of the category Instrument), or when it cannot be
//   loaded, with the reason; a library that exports no entry of its format is no plug-in.
// - LV2 plug-ins in lilv's path (LV2_PATH when set) that declare themselves an instrument, or
//   have a MIDI input and audio outputs and no audio input, by their URI; each is made once in a
//   child process too, so that one the tool cannot load is marked. lilv's messages are not shown.
// Sorted by format, then name.
std::vector<ListedPlugin> listPlugins();

// One line a plug-in: format, name and the value --plugin takes, separated by tabs, then
// "cannot be loaded: <why>" for one the tool cannot load.
std::string pluginListText(const std::vector<ListedPlugin>& plugins);
