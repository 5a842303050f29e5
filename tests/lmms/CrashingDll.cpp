// A faulty plug-in DLL for the LMMS test's own check: its entry reads through a null pointer, the
// fault a plug-in most often makes, inside the VST server that loads it under Wine. The script must
// fail on it, naming the VST server, and never render again.
extern "C" __declspec(dllexport) void* VSTPluginMain(void*)
{
    volatile int* const nowhere = nullptr;
    return reinterpret_cast<void*>(static_cast<long>(*nowhere));
}
