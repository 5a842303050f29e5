// An instrument of any format, loaded and ready to render: what quelbor-render needs of a
// plug-in, whichever interface it speaks. Each format has its own player in this folder, beside
// the one that picks it from what the path is.
#pragma once

#include "host/OfflineRender.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The name the renderer gives itself to a plug-in that asks for its host's.
inline constexpr const char* kRendererName = "quelbor-render";

// The most outputs, and ports, a render takes from a plug-in: far more than any instrument has,
// so that a count beyond it is a plug-in's fault, refused before anything is made for it.
inline constexpr std::int64_t kMostOutputs = 1024;
inline constexpr std::int64_t kMostPorts = 4096;

class Player
{
public:
    virtual ~Player() = default;

    // The outputs a render has, one a channel: what the plug-in declares once opened.
    virtual int outputs() const = 0;
    // The frames of latency the plug-in declared in the last play(), which hosts compensate: read
    // where its format gives it (VST 2.4's initial delay once started, CLAP's clap.latency once
    // activated, VST3's getLatencySamples after setActive, LV2's latency port after a run); 0
    // before any play().
    virtual std::int64_t latency() const = 0;
    // Gives the instrument the sound `preset` holds (a file, or an LV2 preset's URI: what each
    // format reads is in its player), before it plays. Throws std::runtime_error, in one line
    // that names the preset, when it cannot be read or the plug-in does not take it.
    virtual void applyPreset(const std::string& preset) = 0;
    // What --info prints after the path: one "name: value" line each.
    virtual std::string description() = 0;
    // The name the plug-in gives itself; empty when it gives none.
    virtual std::string name() { return {}; }
    // Empty when the plug-in is an instrument, as far as its format lets it say; else why not,
    // in a few words ("an effect: ...").
    virtual std::string notAnInstrument() { return {}; }
    // One whole render of `totalFrames` frames in blocks of the block size the player was made
    // with, each event sent in the block that holds its frame; then the plug-in is closed.
    // Throws std::runtime_error when the plug-in fails.
    virtual RenderStats play(const std::vector<TimedEvent>& events, std::int64_t totalFrames,
                             const BlockSink& sink,
                             const std::function<void(std::int64_t)>& progress) = 0;
};

enum class PluginFormat
{
    Vst2,
    Lv2,
    Clap,
    Vst3,
};

// "urn:...", "http://...": a scheme of letters, then a colon, as LV2 names its plug-ins.
bool isUri(const std::string& path);

// Told from what the path is: a folder ending in .lv2 or holding an LV2 manifest, or a URI, is
// LV2, a .clap file CLAP, a .vst3 bundle VST3, anything else a VST 2.4 library.
PluginFormat formatOf(const std::string& path);
const char* formatName(PluginFormat format);

// The plug-in the tool is to load, worked out once from the name it was given.
struct PluginChoice
{
    // As named: --plugin's value, or where the default instrument is looked for.
    std::string named;
    // As loaded, and as the players' messages name it: a file's absolute path (dlopen searches
    // the system's folders for a name without a slash), or the URI.
    std::string path;
    PluginFormat format = PluginFormat::Vst2;
    // What --preset gives it, as given; empty: its own sound.
    std::string preset;
};
PluginChoice choosePlugin(const std::string& named, const std::string& preset);

// Loads the plug-in and makes an instance at `sampleRate` for blocks of `blockSize` frames.
// Throws std::runtime_error, naming its path, when it cannot.
std::unique_ptr<Player> openPlayer(const PluginChoice& plugin, float sampleRate, int blockSize);
