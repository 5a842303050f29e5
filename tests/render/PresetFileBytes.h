// Builds the preset files of each format byte by byte, as hosts save them, so that a test shows
// what a file holds and can damage it.
#pragma once

#include "tests/support/MidiFileBytes.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

Bytes bigEndianInt(std::int32_t value);
Bytes bigEndianFloat(float value);
// A float in this machine's byte order, as the tests' fake instruments keep their level.
Bytes nativeFloat(float value);
Bytes littleEndian64(std::uint64_t value);
Bytes joined(std::initializer_list<Bytes> parts);
Bytes text(const std::string& characters);

// An .fxp program named "Level": "FxCk" with `parameters`, or "FPCh" with `chunk` when it is not
// empty.
Bytes fxProgram(std::int32_t id, const std::vector<float>& parameters, const Bytes& chunk = {});
// An .fxb bank of version 2: "FxBk" with `programs`, or "FBCh" with `chunk` when it is not
// empty.
Bytes fxBank(std::int32_t id, const std::vector<Bytes>& programs, std::int32_t current,
             const Bytes& chunk = {});
// A .vstpreset of `classId` holding `component` as its component state and `controller`, when
// it is not empty, as its controller's; `listShift` moves the chunk list's offset, to damage it.
Bytes vstPreset(const std::string& classId, const Bytes& component, std::int64_t listShift = 0,
                const Bytes& controller = {});
