/*
 * Queues a plug-in's scheduled work and its responses, and runs both on the calling thread at
 * fixed points. attach() comes first; startRun() and finishRun() then enclose each run, since
 * `running` is what makes schedule() hold requests back. Nothing locks the queues, so schedule()
 * and respond() must be called on the thread that runs the instance.
 */
#include "host/Lv2Worker.h"

namespace
{
std::vector<unsigned char> copyOf(std::uint32_t size, const void* data)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}
} // namespace

Lv2Worker::Lv2Worker()
    : scheduleRecord{this, schedule}, scheduleFeature{LV2_WORKER__schedule, &scheduleRecord}
{
}

void Lv2Worker::attach(LilvInstance* made)
{
    instance = made;
    worker = static_cast<const LV2_Worker_Interface*>(
        lilv_instance_get_extension_data(instance, LV2_WORKER__interface));
    // Requests made during instantiation waited because no interface was known yet; if the plug-in
    // has none, doWork() drops them.
    while (!requests.empty())
    {
        const std::vector<unsigned char> request = std::move(requests.front());
        requests.pop_front();
        doWork(request);
    }
}

void Lv2Worker::startRun()
{
    deliverResponses();
    running = true;
}

void Lv2Worker::finishRun()
{
    // Cleared first, so that work scheduled from work_response is done at once rather than left
    // for the next cycle.
    running = false;
    while (!requests.empty())
    {
        const std::vector<unsigned char> request = std::move(requests.front());
        requests.pop_front();
        doWork(request);
    }
    deliverResponses();
    if (worker != nullptr && worker->end_run != nullptr)
        worker->end_run(lilv_instance_get_handle(instance));
}

LV2_Worker_Status Lv2Worker::schedule(LV2_Worker_Schedule_Handle handle, std::uint32_t size,
                                      const void* data)
{
    auto& self = *static_cast<Lv2Worker*>(handle);
    // Before attach() a request can still be queued; once attached without an interface, nothing
    // could do the work.
    if (self.instance != nullptr && self.worker == nullptr)
        return LV2_WORKER_ERR_UNKNOWN;
    if (size > 0 && data == nullptr)
        return LV2_WORKER_ERR_UNKNOWN;
    // Copied because the plug-in's data need only last for this call.
    std::vector<unsigned char> request = copyOf(size, data);
    if (self.running || self.instance == nullptr)
        self.requests.push_back(std::move(request));
    else
        self.doWork(request);
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status Lv2Worker::respond(LV2_Worker_Respond_Handle handle, std::uint32_t size,
                                     const void* data)
{
    if (size > 0 && data == nullptr)
        return LV2_WORKER_ERR_UNKNOWN;
    static_cast<Lv2Worker*>(handle)->responses.push_back(copyOf(size, data));
    return LV2_WORKER_SUCCESS;
}

void Lv2Worker::doWork(const std::vector<unsigned char>& request)
{
    if (worker == nullptr || worker->work == nullptr)
        return;
    worker->work(lilv_instance_get_handle(instance), respond, this,
                 static_cast<std::uint32_t>(request.size()), request.data());
}

void Lv2Worker::deliverResponses()
{
    while (!responses.empty())
    {
        // Taken out before delivery, since work_response may schedule work whose responses join
        // the queue; the loop goes on until those are delivered too.
        const std::vector<unsigned char> response = std::move(responses.front());
        responses.pop_front();
        if (worker != nullptr && worker->work_response != nullptr)
            worker->work_response(lilv_instance_get_handle(instance),
                                  static_cast<std::uint32_t>(response.size()), response.data());
    }
}
