// The preset files of VST3 plug-ins (.vstpreset), as hosts save them. Every number is
// little-endian.
//
// The header, 48 bytes: "VST3", the format's version (4 bytes), the class id of the plug-in's
// audio module as 32 ASCII hexadecimal digits, and the offset of the chunk list (8). The chunk
// list: "List", the number of entries (4), then per entry its id (4 characters), the offset of
// its bytes from the file's start (8) and their size (8). "Comp" holds the component's state,
// "Cont" the controller's; "Prog" and "Info" (program data and XML about the preset) are not
// read.
#pragma once

#include <string>
#include <vector>

struct Vst3PresetFile
{
    std::string classId; // the 32 digits, as written
    std::vector<unsigned char> componentState;
    bool hasControllerState = false;
    std::vector<unsigned char> controllerState;
};

// Reads a .vstpreset file's bytes. Throws std::runtime_error naming what is wrong and at which
// byte when they are not one, an entry lies outside the file, or it holds no component state.
Vst3PresetFile readVst3PresetFile(const std::vector<unsigned char>& bytes);
