// A small VST 2 plug-in for host tests of --midi-device: one input, one output (a copy), the
// TAVI plug-in's device parameters ("MIDI Out Device" 88, "MIDI Out Enabled" 89) and its
// device queue query, and a burst of kPairsPerBlock note-on/note-off pairs sent to the
// device in every block, the key walking up by one per pair. So a host that streams
// faster than JACK drains the queue loses notes unless it waits for room.

#include "core/ParameterTable.h"
#include "core/VendorRequests.h"
#include "core/VstInterface.h"
#include "routing/MIDIUtil.h"

#include <cstring>

namespace {

constexpr VstInt32 kDeviceParameter = kParamDevice;
constexpr VstInt32 kMidiOutParameter = kParamMidiOut;
constexpr VstInt32 kMidiQueueIndex = kVendorMidiQueue;
constexpr int kPairsPerBlock = 100;

struct DeviceSender {
    AEffect effect {};
    unsigned long device = 0;
    MIDIUtil::MIDIEndpointRef endpoint = nullptr;
    bool open = false;
    unsigned pairs = 0;
};

void closeDevice(DeviceSender& sender)
{
    if (sender.open)
        MIDIUtil::Close(sender.endpoint);
    sender.open = false;
    sender.endpoint = nullptr;
}

VstIntPtr dispatch(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr, void* ptr, float)
{
    auto* sender = static_cast<DeviceSender*>(effect->object);
    switch (opcode) {
    case effClose:
        closeDevice(*sender);
        delete sender;
        return 1;
    case effGetEffectName:
        std::strcpy(static_cast<char*>(ptr), "Device Sender");
        return 1;
    case effGetVstVersion:
        return 2400;
    case effVendorSpecific:
        if (index != kMidiQueueIndex || !ptr)
            return 0;
        static_cast<VstIntPtr*>(ptr)[0] = static_cast<VstIntPtr>(MIDIUtil::queuedMessages());
        static_cast<VstIntPtr*>(ptr)[1] = static_cast<VstIntPtr>(MIDIUtil::kQueueCapacity);
        return 1;
    default:
        return 0;
    }
}

void processReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    auto* sender = static_cast<DeviceSender*>(effect->object);
    for (VstInt32 i = 0; i < frames; ++i)
        outputs[0][i] = inputs[0][i];
    if (frames <= 0 || !sender->open)
        return;
    for (int i = 0; i < kPairsPerBlock; ++i, ++sender->pairs) {
        const unsigned long key = sender->pairs % 128;
        MIDIUtil::ShortMsg(sender->endpoint, 0x90 | key << 8 | 100ul << 16);
        MIDIUtil::ShortMsg(sender->endpoint, 0x80 | key << 8);
    }
}

float getParameter(AEffect* effect, VstInt32 index)
{
    const auto* sender = static_cast<DeviceSender*>(effect->object);
    if (index == kDeviceParameter)
        return static_cast<float>(sender->device);
    return index == kMidiOutParameter && sender->open ? 1.0f : 0.0f;
}

void setParameter(AEffect* effect, VstInt32 index, float value)
{
    auto* sender = static_cast<DeviceSender*>(effect->object);
    if (index == kDeviceParameter) {
        sender->device = static_cast<unsigned long>(value);
    } else if (index == kMidiOutParameter) {
        closeDevice(*sender);
        if (value >= 0.5f)
            sender->open
                = MIDIUtil::Open(sender->endpoint, sender->device) == 0 && sender->endpoint;
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback)
{
    auto* sender = new DeviceSender;
    AEffect& effect = sender->effect;
    effect.magic = kEffectMagic;
    effect.dispatcher = dispatch;
    effect.setParameter = setParameter;
    effect.getParameter = getParameter;
    effect.numParams = kMidiOutParameter + 1;
    effect.numInputs = 1;
    effect.numOutputs = 1;
    effect.flags = effFlagsCanReplacing;
    effect.object = sender;
    effect.uniqueID = vstFourCC('D', 'e', 'v', 'S');
    effect.processReplacing = processReplacing;
    return &effect;
}
