// A small VST 2 plug-in for host tests: two inputs and two outputs (output 0 = input 0,
// output 1 = 3 x input 1, so a host that mixes its outputs to mono gets 2 x input), and one
// MIDI note-on per non-empty block sent to the host at the block's middle, its key the block
// number modulo 128.

#include "core/VstInterface.h"

#include <cstring>

namespace {

struct Sender {
    AEffect effect {};
    audioMasterCallback host = nullptr;
    int blocks = 0;
};

VstIntPtr dispatch(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    auto* sender = static_cast<Sender*>(effect->object);
    switch (opcode) {
    case effClose:
        delete sender;
        return 1;
    case effGetEffectName:
        std::strcpy(static_cast<char*>(ptr), "MIDI Sender");
        return 1;
    case effGetVstVersion:
        return 2400;
    case effCanDo:
        return ptr && std::strcmp(static_cast<char*>(ptr), "sendVstMidiEvent") == 0 ? 1 : -1;
    default:
        return 0;
    }
}

void processReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    auto* sender = static_cast<Sender*>(effect->object);
    for (VstInt32 i = 0; i < frames; ++i) {
        outputs[0][i] = inputs[0][i];
        outputs[1][i] = 3.0f * inputs[1][i];
    }
    if (frames <= 0)
        return;
    VstMidiEvent note {};
    note.type = kVstMidiType;
    note.byteSize = 24;
    note.deltaFrames = frames / 2;
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = static_cast<char>(sender->blocks % 128);
    note.midiData[2] = 100;
    VstEvents events {};
    events.numEvents = 1;
    events.events[0] = reinterpret_cast<VstEvent*>(&note);
    sender->host(effect, audioMasterProcessEvents, 0, 0, &events, 0.0f);
    ++sender->blocks;
}

float getParameter(AEffect*, VstInt32) { return 0.0f; }
void setParameter(AEffect*, VstInt32, float) { }

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host)
{
    auto* sender = new Sender;
    sender->host = host;
    AEffect& effect = sender->effect;
    effect.magic = kEffectMagic;
    effect.dispatcher = dispatch;
    effect.setParameter = setParameter;
    effect.getParameter = getParameter;
    effect.numPrograms = 0;
    effect.numParams = 0;
    effect.numInputs = 2;
    effect.numOutputs = 2;
    effect.flags = effFlagsCanReplacing;
    effect.object = sender;
    effect.uniqueID = vstFourCC('M', 'i', 'd', 'S');
    effect.processReplacing = processReplacing;
    return &effect;
}
