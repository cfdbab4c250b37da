// A shared object with a VST 2 entry function that refuses to load: the host must say so.

#include "core/VstInterface.h"

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback)
{
    return nullptr;
}
