// "-" as the MIDI file reads it from standard input, and "-" as the WAV file writes it to
// standard output, as in sox and most audio tools; the standard streams as the tool finds them,
// and the names of files as its one-line messages show them.
#pragma once

#include <string>

// Opens each of standard input, output and error that is closed on /dev/null, as coreutils
// does, so that no file the tool opens gets descriptor 0, 1 or 2 and takes text meant for
// them. Called first thing, before any file is opened.
void openClosedStandardStreams();
// True when `descriptor` (0, 1 or 2) was closed when openClosedStandardStreams() ran.
bool standardStreamWasClosed(int descriptor);

bool isStandardStream(const std::string& path);

// How messages name the file: its path, or "standard input" / "standard output" for "-".
std::string inputName(const std::string& path);
std::string outputName(const std::string& path);

// True when the output is the input, however it is spelled (a hard link, a symbolic link, "-"
// on a redirection): the same regular file, by device and inode. Writing the render there
// would destroy the MIDI file it is made from.
bool outputIsInput(const std::string& input, const std::string& output);
// True when the output is the regular file at `path` (the plug-in, the program), however it is
// spelled.
bool outputIsFile(const std::string& output, const std::string& path);

// `text` with every control character (a line end, an escape) written as a C escape (\n,
// \x1b), so that a name cannot break a one-line message or act on the terminal.
std::string shownInOneLine(const std::string& text);
