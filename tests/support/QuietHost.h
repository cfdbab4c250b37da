// A host callback for tests that run the plug-in on threads of their own.

#pragma once

#include "core/VstInterface.h"

// Answers only the host's version and a sample rate of 44100 Hz and records nothing: safe
// from any thread and allocates nothing, so that allocations counted on the audio thread are
// the plug-in's own.
inline VstIntPtr quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    if (opcode == audioMasterVersion)
        return 2400;
    return opcode == audioMasterGetSampleRate ? 44100 : 0;
}
