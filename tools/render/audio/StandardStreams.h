// "-" as the MIDI file reads it from standard input, and "-" as the WAV file writes it to
// standard output, as in sox and most audio tools.
#pragma once

#include <string>

bool isStandardStream(const std::string& path);

// How messages name the file: its path, or "standard input" / "standard output" for "-".
std::string inputName(const std::string& path);
std::string outputName(const std::string& path);

// True when the output is the input, however it is spelled (a hard link, a symbolic link, "-"
// on a redirection): the same regular file, by device and inode. Writing the render there
// would destroy the MIDI file it is made from.
bool outputIsInput(const std::string& input, const std::string& output);
