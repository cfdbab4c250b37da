#pragma once

#include "core/SampleRates.h"
#include "core/VstInterface.h"

#include <atomic>

class AEffEditor;

// The basic host boundary: the host record embedded in the effect, the record's entry points,
// dispatcher opcodes 0 to 24 and the basic host callbacks. Derived effects override the
// virtual operations; everything else keeps the answers given here.
//
// Threads: the dispatcher, the parameter calls and the host-callback wrappers run on the
// host's user-interface thread unless a method says otherwise; process and processReplacing
// run on the host's audio thread.
class AudioEffect {
public:
    AudioEffect(audioMasterCallback audioMaster, VstInt32 numPrograms, VstInt32 numParams);
    // Destroys the editor, which the effect owns.
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // Hands the record out to the host: call it once the effect is completely built (the
    // entry function does, after construction). The record's entries reach the effect only
    // from then on: a host that got the record earlier, in a callback during construction, and
    // calls back with it is answered 0 and changes nothing. Constructors do not call the host.
    AEffect* getAeffect()
    {
        handedOut.store(true, std::memory_order_release);
        return &cEffect;
    }
    // Whether the record was handed out (and the effect complete). Any thread.
    bool isHandedOut() const { return handedOut.load(std::memory_order_acquire); }
    // The effect behind a record made by this class (null for null).
    static AudioEffect* fromRecord(AEffect* effect);

    // Opcodes 0 to 24; every other opcode answers 0 here.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
        float opt);

    virtual void open() { }
    virtual void close() { }
    virtual void setProgram(VstInt32 program);
    virtual VstInt32 getProgram() { return curProgram; }
    virtual void setProgramName(char* /*name*/) { }
    virtual void getProgramName(char* name);
    virtual void getParameterLabel(VstInt32 /*index*/, char* label);
    virtual void getParameterDisplay(VstInt32 /*index*/, char* text);
    virtual void getParameterName(VstInt32 /*index*/, char* text);
    virtual float getVu() { return 0.0f; }
    virtual VstInt32 getChunk(void** /*data*/, bool /*isPreset*/) { return 0; }
    virtual VstInt32 setChunk(void* /*data*/, VstInt32 /*byteSize*/, bool /*isPreset*/)
    {
        return 0;
    }
    virtual void setSampleRate(float rate) { sampleRate = rate; }
    virtual void setBlockSize(VstInt32 size) { blockSize = size; }
    virtual void suspend() { }
    virtual void resume() { }

    // Audio thread. Accumulating and replacing process; the defaults leave the output as is.
    virtual void process(float** /*inputs*/, float** /*outputs*/,
        VstInt32 /*sampleFrames*/) noexcept
    {
    }
    virtual void processReplacing(float** /*inputs*/, float** /*outputs*/,
        VstInt32 /*sampleFrames*/) noexcept
    {
    }

    virtual void setParameter(VstInt32 /*index*/, float /*value*/) { }
    virtual float getParameter(VstInt32 /*index*/) { return 0.0f; }
    // Applies the value, then tells the host so it can record automation.
    virtual void setParameterAutomated(VstInt32 index, float value);

    // Record setup, used by constructors.
    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    void canMono(bool state = true) { setFlag(effFlagsCanMono, state); }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void hasEditor(bool state = true) { setFlag(effFlagsHasEditor, state); }
    // The effect keeps its state in a chunk (effGetChunk, effSetChunk), which hosts then save
    // and restore instead of the parameters' values.
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }
    // The effect's version, which hosts store with presets and may show.
    void setVersion(VstInt32 version) { cEffect.version = version; }
    // The latency the record reports; answers the one it replaces. Hosts read the record on
    // their own threads (Ardour after every process call), so it is written atomically. Any
    // thread.
    VstInt32 setInitialDelay(VstInt32 delay) noexcept
    {
        return std::atomic_ref<VstInt32>(cEffect.initialDelay)
            .exchange(delay, std::memory_order_relaxed);
    }

    // The editor registers itself here; the effect deletes it on destruction.
    void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() const { return editor; }

    // Whether the host has switched processing on (effMainsChanged with a value other than
    // 0) and not off again. Hosts change block sizes only while it is off. Any thread.
    bool isMainsOn() const { return mainsOn.load(std::memory_order_relaxed); }

    float getSampleRate() const { return sampleRate; }
    VstInt32 getBlockSize() const { return blockSize; }
    VstInt32 getNumParams() const { return numParams; }
    VstInt32 getNumPrograms() const { return numPrograms; }
    audioMasterCallback getAudioMaster() const { return audioMaster; }

    // Host callbacks. Without a host callback each is skipped and answers its default.
    // The host's interface version; 1 when it answers 0 or there is no callback.
    virtual VstInt32 getMasterVersion();
    virtual void masterIdle();
    // Ticks of the host's idle pump for long mouse drags: marks the call while it lasts.
    bool isInsideMasterIdle() const { return insideMasterIdle; }

protected:
    // Calls the host; 0 without a callback.
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
        void* ptr = nullptr, float opt = 0.0f);
    void setFlag(VstInt32 flag, bool state);

    AEffect cEffect;
    float sampleRate = static_cast<float>(kFallbackSampleRate);
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 curProgram = 0;
    audioMasterCallback audioMaster;
    AEffEditor* editor = nullptr;
    bool insideMasterIdle = false;
    std::atomic<bool> mainsOn { false };

private:
    // The effect behind a record that was handed out; null before (see getAeffect) and for
    // null.
    static AudioEffect* reachable(AEffect* effect);
    std::atomic<bool> handedOut { false };
    static VstIntPtr dispatchEffectClass(AEffect* e, VstInt32 opcode, VstInt32 index,
        VstIntPtr value, void* ptr, float opt);
    static void processClass(AEffect* e, float** inputs, float** outputs, VstInt32 frames);
    static void processClassReplacing(AEffect* e, float** inputs, float** outputs,
        VstInt32 frames);
    static void setParameterClass(AEffect* e, VstInt32 index, float value);
    static float getParameterClass(AEffect* e, VstInt32 index);
};

// Copies text into a host buffer, cut to `size` bytes with the terminator, always
// zero-terminated; writes nothing past the terminator. Ignores a null destination.
void vstStringCopy(char* destination, const char* source, int size);
