// What quelbor-render --info prints: what a plug-in declares about itself.
#pragma once

#include <string>

class PluginInstance;

// The record's counts, flags and unique ID, and the answers to the name, category and
// VST-version requests, one per line. The instance must be open (effOpen).
std::string describePlugin(PluginInstance& instance);
