#include "core/AudioEffect.h"

#include "core/AEffEditor.h"

#include <cstring>

AudioEffect::AudioEffect(audioMasterCallback callback, VstInt32 programs, VstInt32 params)
    : numPrograms(programs)
    , numParams(params)
    , audioMaster(callback)
{
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffectClass;
    cEffect.process = processClass;
    cEffect.setParameter = setParameterClass;
    cEffect.getParameter = getParameterClass;
    cEffect.numPrograms = programs;
    cEffect.numParams = params;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.uniqueID = vstFourCC('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processClassReplacing;
}

AudioEffect::~AudioEffect()
{
    delete editor;
}

AudioEffect* AudioEffect::fromRecord(AEffect* effect)
{
    return effect ? static_cast<AudioEffect*>(effect->object) : nullptr;
}

AudioEffect* AudioEffect::reachable(AEffect* record)
{
    AudioEffect* effect = fromRecord(record);
    return effect && effect->isHandedOut() ? effect : nullptr;
}

void AudioEffect::setEditor(AEffEditor* newEditor)
{
    editor = newEditor;
    hasEditor(newEditor != nullptr);
}

void AudioEffect::setFlag(VstInt32 flag, bool state)
{
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

VstIntPtr AudioEffect::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
    float opt)
{
    switch (opcode) {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        return 1;
    case effSetProgram:
        // A negative program number is as invalid as one past the end.
        if (value >= 0 && value < numPrograms)
            setProgram(static_cast<VstInt32>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        setProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetProgramName:
        getProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetParamLabel:
        getParameterLabel(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamDisplay:
        getParameterDisplay(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamName:
        getParameterName(index, static_cast<char*>(ptr));
        return 0;
    case effGetVu:
        return static_cast<VstIntPtr>(getVu() * 32767.0f);
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<VstInt32>(value));
        return 0;
    case effMainsChanged:
        mainsOn.store(value != 0, std::memory_order_relaxed);
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
        return editor ? editor->getRect(static_cast<ERect**>(ptr)) : 0;
    case effEditOpen:
        return editor ? editor->open(ptr) : 0;
    case effEditClose:
        if (editor)
            editor->close();
        return 0;
    case effEditDraw:
        if (editor)
            editor->draw(static_cast<ERect*>(ptr));
        return 0;
    case effEditMouse:
        return editor ? editor->mouse(index, value) : 0;
    case effEditKey:
        if (editor)
            editor->key(value);
        return 0;
    case effEditIdle:
        if (editor)
            editor->idle();
        return 0;
    case effEditTop:
        if (editor)
            editor->top();
        return 0;
    case effEditSleep:
        if (editor)
            editor->sleep();
        return 0;
    case effIdentify:
        return kEffectIdentify;
    case effGetChunk:
        return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
        return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    default:
        return 0;
    }
}

void AudioEffect::setProgram(VstInt32 program)
{
    curProgram = program;
}

void AudioEffect::getProgramName(char* name)
{
    vstStringCopy(name, "", kVstMaxProgNameLen + 1);
}

void AudioEffect::getParameterLabel(VstInt32, char* label)
{
    vstStringCopy(label, "", kVstParamTextCopyLen);
}

void AudioEffect::getParameterDisplay(VstInt32, char* text)
{
    vstStringCopy(text, "", kVstParamTextCopyLen);
}

void AudioEffect::getParameterName(VstInt32, char* text)
{
    vstStringCopy(text, "", kVstParamTextCopyLen);
}

void AudioEffect::setParameterAutomated(VstInt32 index, float value)
{
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

VstIntPtr AudioEffect::callHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
    float opt)
{
    if (!audioMaster)
        return 0;
    return audioMaster(&cEffect, opcode, index, value, ptr, opt);
}

VstInt32 AudioEffect::getMasterVersion()
{
    const VstIntPtr version = callHost(audioMasterVersion);
    return version == 0 ? 1 : static_cast<VstInt32>(version);
}

void AudioEffect::masterIdle()
{
    insideMasterIdle = true;
    callHost(audioMasterIdle);
    insideMasterIdle = false;
}

// The entries below are where the host calls in: no exception may cross them into the host,
// which is C code or at least not ours. An operation that fails that way answers 0 and
// changes nothing further. Before the record is handed out, the effect may still be under
// construction: every entry then answers 0 and does nothing (a host may call back into the
// record it was passed in a callback, from inside that callback).

VstIntPtr AudioEffect::dispatchEffectClass(
    AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    AudioEffect* effect = reachable(e);
    if (!effect)
        return 0;
    if (opcode == effClose) {
        try {
            effect->dispatcher(opcode, index, value, ptr, opt);
        } catch (...) { }
        // The host forgets the record after this call whatever happened inside it.
        try {
            delete effect;
        } catch (...) { }
        return 1;
    }
    try {
        return effect->dispatcher(opcode, index, value, ptr, opt);
    } catch (...) {
        return 0;
    }
}

void AudioEffect::processClass(AEffect* e, float** inputs, float** outputs, VstInt32 frames)
{
    AudioEffect* effect = reachable(e);
    if (!effect)
        return;
    try {
        effect->process(inputs, outputs, frames);
    } catch (...) { }
}

void AudioEffect::processClassReplacing(AEffect* e, float** inputs, float** outputs,
    VstInt32 frames)
{
    AudioEffect* effect = reachable(e);
    if (!effect)
        return;
    try {
        effect->processReplacing(inputs, outputs, frames);
    } catch (...) { }
}

void AudioEffect::setParameterClass(AEffect* e, VstInt32 index, float value)
{
    AudioEffect* effect = reachable(e);
    if (!effect)
        return;
    try {
        effect->setParameter(index, value);
    } catch (...) { }
}

float AudioEffect::getParameterClass(AEffect* e, VstInt32 index)
{
    AudioEffect* effect = reachable(e);
    if (!effect)
        return 0.0f;
    try {
        return effect->getParameter(index);
    } catch (...) {
        return 0.0f;
    }
}

void vstStringCopy(char* destination, const char* source, int size)
{
    if (!destination || size <= 0)
        return;
    if (!source)
        source = "";
    // The text and its terminator only: strncpy would zero-fill the rest of `size`, and hosts
    // may hand less room than the longest text allows (VST 2 names kVstMaxParamStrLen + 1).
    const std::size_t length = strnlen(source, static_cast<std::size_t>(size - 1));
    std::memcpy(destination, source, length);
    destination[length] = '\0';
}
