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

// A file the command line named, as the tool reads it once: the only place "-" is told apart.
struct NamedFile
{
    std::string path;  // as given; "-" for a standard stream
    std::string shown; // as messages name it: the path, "standard input" or "standard output"
    // "-": standard input for the input, standard output for the output.
    bool standardStream = false;
};
NamedFile namedInput(const std::string& path);
NamedFile namedOutput(const std::string& path);

// True when the output is the input, however it is spelled (a hard link, a symbolic link, "-"
// on a redirection): the same regular file, by device and inode. Writing the render there
// would destroy the MIDI file it is made from.
bool outputIsInput(const NamedFile& input, const NamedFile& output);
// True when the output is the regular file at `path` (the plug-in, the program), however it is
// spelled.
bool outputIsFile(const NamedFile& output, const std::string& path);
