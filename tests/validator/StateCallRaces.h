// The CLAP, VST3 and LV2 builds processing on one thread while another makes, over and over, the
// state calls their formats forbid during processing: each call must be refused or come between
// blocks, so that every block is rendered in full or refused with nothing written. Which blocks
// are refused depends on the interleaving, so a race reports counts, not an order.
#pragma once

#include "tests/validator/GuardedProcessor.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// One instance of a built plug-in, set up and processing, as a race drives it.
class RacedInstance
{
public:
    virtual ~RacedInstance() = default;
    // The other thread's calls, one round of them.
    virtual void stateCalls() = 0;
    // One block of kRaceFrames frames into `left` and `right`; true when the plug-in took it.
    virtual bool block(float* left, float* right) = 0;
};

constexpr int kRaceFrames = 256;

// One format's race, as a row of a parametrised test.
struct RaceCase
{
    std::string name;
    std::unique_ptr<RacedInstance> (*make)();
};

void PrintTo(const RaceCase& row, std::ostream* out);

// Clap: deactivate, activate and reset; Vst3: setActive off and on; Lv2: deactivate and
// activate. Each block carries a note, so a block taken is one that sounds.
std::vector<RaceCase> raceCases();

struct RaceCounts
{
    int blocks = 0;
    int taken = 0;
    // Blocks neither taken and written in full with valid samples nor refused and left untouched.
    int partial = 0;
};

// Plays `blocks` blocks through `instance` while a second thread makes its state calls until
// they are done. `observer`, if any, is entered once the other thread runs and left when the
// blocks are done: nothing in between allocates but the plug-in, whichever thread calls it.
RaceCounts race(RacedInstance& instance, int blocks, RealtimeObserver* observer = nullptr);
