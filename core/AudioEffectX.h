#pragma once

#include "core/AudioEffect.h"

// The extended host boundary: dispatcher opcodes 25 to 76 and the extended host callbacks.
// Opcodes below 25 go on to AudioEffect; opcodes outside 0 to 76 answer 0.
class AudioEffectX : public AudioEffect {
public:
    AudioEffectX(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);

    VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
        float opt) override;

    // Opcode operations (host's user-interface thread).
    virtual VstInt32 processEvents(VstEvents* /*events*/) { return 0; }
    virtual bool canParameterBeAutomated(VstInt32 /*index*/) { return true; }
    virtual bool string2parameter(VstInt32 /*index*/, char* /*text*/) { return false; }
    virtual VstInt32 getNumCategories() { return 1; }
    virtual bool getProgramNameIndexed(VstInt32 /*category*/, VstInt32 /*index*/,
        char* /*text*/)
    {
        return false;
    }
    virtual bool copyProgram(VstInt32 /*destination*/) { return false; }
    virtual void inputConnected(VstInt32 /*index*/, bool /*state*/) { }
    virtual void outputConnected(VstInt32 /*index*/, bool /*state*/) { }
    virtual VstInt32 getPlugCategory() { return kPlugCategUnknown; }
    virtual void setBlockSizeAndSampleRate(VstInt32 size, float rate);
    virtual bool setBypass(bool /*onOff*/) { return false; }
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstIntPtr vendorSpecific(VstInt32, VstIntPtr, void*, float) { return 0; }
    // 1 yes, -1 no, 0 don't know.
    virtual VstInt32 canDo(char* /*text*/) { return 0; }
    virtual VstInt32 getTailSize() { return 0; }
    virtual bool keysRequired() { return true; }
    virtual VstInt32 getVstVersion() { return 2300; }
    virtual VstInt32 getCurrentMidiProgram(VstInt32 /*channel*/, void* /*program*/) { return -1; }
    virtual VstInt32 setTotalSampleToProcess(VstInt32 value) { return value; }

    // Extended host callbacks; without a host callback each answers its default.
    // Asks the host's sample rate; an answer above 0 replaces the one in force, which is
    // answered.
    float updateSampleRate();
    // Asks the host to send MIDI events (the answer means nothing to us).
    void wantEvents(VstInt32 filter = 1);
    // Delivers events to the host; true only when the host answers 1. Audio thread.
    bool sendVstEventsToHost(VstEvents* events) noexcept;
    // The host writes a zero-terminated text of up to 64 characters into text.
    bool getHostVendorString(char* text);
    bool getHostProductString(char* text);
    VstInt32 getHostVendorVersion();
    // True only when the host answers 1.
    bool canHostDo(const char* text);
    bool updateDisplay();
    // Tells the host that the record's inputs, outputs or latency (initialDelay) changed. Never
    // from the audio thread.
    bool ioChanged();
    bool beginEdit(VstInt32 index);
    bool endEdit(VstInt32 index);
    // Asks the host to make the editor's window width x height pixels (audioMasterSizeWindow);
    // true when the host did. Host's user-interface thread.
    bool sizeWindow(VstInt32 width, VstInt32 height);
    bool openFileSelector(VstFileSelect* selection);
    bool closeFileSelector(VstFileSelect* selection);
};
