// A MIDI data byte (a velocity, a pressure: 0 to 127) as the value from 0 to 1 that CLAP and
// VST3 hosts send in its place: byte/127, so that 0 and 127 are the two ends.
#pragma once

constexpr double unitOfDataByte(unsigned char byte)
{
    return byte / 127.0;
}
