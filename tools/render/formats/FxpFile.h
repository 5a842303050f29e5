// The program (.fxp) and bank (.fxb) files of VST 2.4 plug-ins, as hosts save them. Every field
// is big-endian; a 32-bit count or size is signed.
//
// A program: "CcnK", the size of what follows (4 bytes), "FxCk" (parameters) or "FPCh" (a
// chunk), the format's version (4), the plug-in's unique ID (4) and version (4), the number of
// parameters (4), the program's name (28 bytes, NUL-padded); from byte 56 either one 32-bit float
// a parameter, or the chunk's size (4) and its bytes.
//
// A bank: "CcnK", the size (4), "FxBk" (programs) or "FBCh" (a chunk), the version (4), the
// unique ID (4) and version (4), the number of programs (4), in version 2 the current program
// (4), reserved bytes up to byte 156; from there either that many programs, each laid out as a
// program file, or the chunk's size (4) and its bytes.
#pragma once

#include "abi/VstInterface.h"

#include <string>
#include <vector>

struct FxpProgram
{
    std::string name;
    std::vector<float> parameters;
};

struct FxpFile
{
    bool bank = false;
    // "FPCh" or "FBCh": the plug-in's own bytes, for effSetChunk; else parameters.
    bool opaque = false;
    VstInt32 pluginId = 0;
    std::vector<unsigned char> chunk;
    std::vector<FxpProgram> programs; // one for a program file
    VstInt32 currentProgram = 0;      // in a bank of version 2; else 0
};

// Reads an .fxp or .fxb file's bytes, whichever the magic says. Throws std::runtime_error
// naming what is wrong and at which byte when they are not one, or end inside it.
FxpFile readFxpFile(const std::vector<unsigned char>& bytes);
