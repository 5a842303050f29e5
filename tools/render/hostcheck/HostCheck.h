// quelbor-render --write-probe and --check-host: is a host sample-accurate? Quelbor's output is
// known to the frame for any MIDI file, so a recording of it made in a host measures the host:
// every difference from the exact render is the host's doing.
#pragma once

#include "tools/render/Invocation.h"
#include "tools/render/hostcheck/HostAnalysis.h"

// Writes the host probe (HostProbe.h) to the output file, as a render's WAV file is written
// (OutputFile.h). Throws std::runtime_error, naming the file, when it cannot be written.
void writeHostProbe(const Invocation& invocation);

// Reads options.recording, renders the input file (the probe when none) once through the
// plug-in at the recording's rate, and prints the findings on stdout, a line each, the verdict
// last. Throws std::runtime_error, naming the file, when the MIDI file cannot be played or the
// exact render cannot be made; a recording that cannot be read is a finding.
HostVerdict checkHost(const Invocation& invocation);
