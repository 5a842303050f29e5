// What the library's exported entry does, as a plain function: the module exports it under the
// entry's names (VstMain.cpp), and programs that link the instrument in (the fuzzer, the
// benchmarks) call it in the entry's place, so they make instances exactly as hosts do.
#pragma once

#include "abi/VstInterface.h"

// The new instance's record, or null: for a null callback, for a host that answers 0 to
// audioMasterVersion (too old to speak VST 2.4, or not a host at all), and when no instance
// could be made.
AEffect* pluginEntry(audioMasterCallback audioMaster);
