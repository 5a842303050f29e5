// The LV2 worker (worker:schedule) as a host offers it when it renders offline: the work is done
// in the render's own thread, so that what it makes arrives at the same point of every render,
// whatever the machine's load.
// - Work scheduled in run() is done when run() returns; work scheduled anywhere else (at
//   instantiation, in a state's restore, in a response) is done at once, or, before the
//   plug-in's worker interface is known, as soon as it is.
// - Every response is delivered (work_response) before the next run(), then end_run is called
//   once a run.
#pragma once

#include <lilv/lilv.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <deque>
#include <vector>

class Lv2Worker
{
public:
    Lv2Worker();
    Lv2Worker(const Lv2Worker&) = delete;
    Lv2Worker& operator=(const Lv2Worker&) = delete;

    // The worker:schedule feature, for instantiation and for a state's restore.
    const LV2_Feature* feature() const { return &scheduleFeature; }

    // The instance made with feature(); its worker interface, if it has one, does the work.
    void attach(LilvInstance* made);
    // Before each run(): delivers what work done outside a run left, and holds back work the run
    // schedules.
    void startRun();
    // After each run(): the run's work, every response, then end_run.
    void finishRun();

private:
    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle handle, std::uint32_t size,
                                      const void* data);
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, std::uint32_t size,
                                     const void* data);
    void doWork(const std::vector<unsigned char>& request);
    void deliverResponses();

    LV2_Worker_Schedule scheduleRecord;
    LV2_Feature scheduleFeature;
    LilvInstance* instance = nullptr;
    const LV2_Worker_Interface* worker = nullptr;
    bool running = false;
    std::deque<std::vector<unsigned char>> requests;
    std::deque<std::vector<unsigned char>> responses;
};
