/*
 * Checks the host's callback and version answer before creating an effect, then returns the record
 * inside that object.
 */
#include "vst/PluginEntry.h"

#include "vst/AudioEffect.h"

AEffect* pluginEntry(audioMasterCallback audioMaster)
{
    if (audioMaster == nullptr)
        return nullptr;
    if (audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    AudioEffect* effect = createEffectInstance(audioMaster);
    return effect != nullptr ? effect->getAeffect() : nullptr;
}
