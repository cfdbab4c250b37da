// The plug-in's entry function, exported under the three names hosts look up: VSTPluginMain
// (what Linux hosts try first), main (older hosts) and main_macho (the name the effect was
// first published under). Only these symbols leave the shared object.

#include "core/CTAVIguivstEx.h"

#include <new>

#define TAVI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

AEffect* createEffect(audioMasterCallback audioMaster)
{
    // A host that answers 0 to the version question gets nothing.
    if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    try {
        auto* effect = new CTAVIguivstEx(audioMaster);
        return effect->getAeffect();
    } catch (...) {
        // No exception may cross into the host.
        return nullptr;
    }
}

} // namespace

TAVI_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster)
{
    return createEffect(audioMaster);
}

TAVI_EXPORT AEffect* main_macho(audioMasterCallback audioMaster)
{
    return createEffect(audioMaster);
}

// A C++ function may not be called main unless it is the program's main, so the symbol is
// named through the assembler.
TAVI_EXPORT AEffect* vstMainEntry(audioMasterCallback audioMaster) asm("main");
AEffect* vstMainEntry(audioMasterCallback audioMaster)
{
    return createEffect(audioMaster);
}
