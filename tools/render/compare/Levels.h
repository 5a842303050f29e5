// How the checks speak of levels: in dBFS, against a floor below which a render is no sound.
#pragma once

#include <string>

// -120 dBFS: below the least step of a 24-bit file, and far below any instrument's sound, so a
// render that stays under it is silence with a noise floor, not a note.
constexpr double kSilenceFloor = 1e-6;

// "-18.1 dBFS" for a magnitude of 0.125, where 1.0 is full scale; "-inf dBFS" for 0.
std::string dbfs(double magnitude);

// "-62.0 dB" for `magnitude` against `reference`.
std::string decibelsAgainst(double magnitude, double reference);
