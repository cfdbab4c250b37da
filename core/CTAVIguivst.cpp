#include "core/CTAVIguivst.h"

#include "core/AEffEditor.h"
#include "core/ParameterText.h"
#include "core/StateChunk.h"
#include "platform/MemLog.h"
#include "routing/MIDIUtil.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

// Whether the folder a file name lies in exists (the current folder for a bare name).
bool folderExists(const char* fileName)
{
    const std::string name(fileName);
    const auto slash = name.find_last_of('/');
    const std::string folder
        = slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
    struct stat status;
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

CTAVIguivst::CTAVIguivst(audioMasterCallback audioMaster)
    : CTAVI_vst(audioMaster, kNumParams)
{
    // Hosts save the chunk (with the recording's file name) instead of the parameters.
    programsAreChunks();
    createTAVIGUIEditor(this);
    effect.addOutputs();
    // With its outputs the effect has its clean-up, and the latency of its start values.
    setInitialDelay(latency());
}

// The effect writes a recording not yet written when it goes, with the base.
CTAVIguivst::~CTAVIguivst() = default;

// ---- parameters -------------------------------------------------------------------------

void CTAVIguivst::setParameter(VstInt32 index, float value)
{
    // While the editor's own change is being reported, the host's echo of it is ignored.
    if (echoGuard.load())
        return;
    inner_chgParameter(index, value);
    followParameter(index);
    sendParameterToEditor(index, value);
}

void CTAVIguivst::chgParameter(VstInt32 index, float value)
{
    inner_chgParameter(index, value);
    echoGuard = 1;
    setParameterAutomated(index, value);
    echoGuard = 0;
    followParameter(index);
}

void CTAVIguivst::followParameter(VstInt32 index)
{
    if (index == kParamCleanup || index == kParamLookAhead)
        reportLatency();
}

void CTAVIguivst::sendParameterToEditor(int index, float value)
{
    if (AEffEditor* editor = getEditor())
        editor->setParameter(index, value);
}

float CTAVIguivst::getParameter(VstInt32 index)
{
    return effect.getParameter(index);
}

void CTAVIguivst::getParameterName(VstInt32 index, char* text)
{
    if (!text)
        return;
    if (index < kParamEqualizerFirst)
        CTAVI_vst::getParameterName(index, text);
    else if (index < kNumParams)
        vstStringCopy(text, ParamTable[static_cast<std::size_t>(index)].name, kVstParamTextCopyLen);
}

void CTAVIguivst::getParameterLabel(VstInt32 index, char* label)
{
    if (!label)
        return;
    if (index < kParamEqualizerFirst)
        CTAVI_vst::getParameterLabel(index, label);
    else if (index < kNumParams)
        vstStringCopy(
            label, ParamTable[static_cast<std::size_t>(index)].label, kVstParamTextCopyLen);
}

void CTAVIguivst::getParameterDisplay(VstInt32 index, char* text)
{
    if (!text)
        return;
    if (index < kParamEqualizerFirst)
        CTAVI_vst::getParameterDisplay(index, text);
    else if (index < kNumParams)
        parameterDisplay(index, getParameter(index), text, kVstParamTextCopyLen);
}

bool CTAVIguivst::canParameterBeAutomated(VstInt32 index)
{
    const TaviParameter* parameter = findParameter(index);
    return parameter ? parameter->automatable : true;
}

void CTAVIguivst::float2string(float value, char* text, std::size_t size)
{
    ::float2string(value, text, size);
}

// ---- outputs ------------------------------------------------------------------------------

TNoteOut* CTAVIguivst::createDeviceOutput(unsigned device)
{
    return ITaviEffectHost::createDeviceOutput(device); // a TRTMidiOut on JACK
}

VstIntPtr CTAVIguivst::vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (index == kVendorSetOutputFile) {
        const char* name = static_cast<const char*>(ptr);
        // A name whose folder does not exist could never be written: the host learns it now,
        // not when the take is lost.
        if (!name || !folderExists(name) || !setOutputFileName(name))
            return 0;
        // An open editor shows the new name.
        sendParameterToEditor(kParamFileNameChosen, 0.0f);
        return 1;
    }
    if (index == kVendorMidiQueue && ptr) {
        auto* answer = static_cast<VstIntPtr*>(ptr);
        answer[0] = static_cast<VstIntPtr>(MIDIUtil::queuedMessages());
        answer[1] = static_cast<VstIntPtr>(MIDIUtil::kQueueCapacity);
        return 1;
    }
    if (index == kVendorExactEventDates) {
        setExactEventDates(value != 0);
        return 1;
    }
    if (index == kVendorLevelTap) {
        effect.setLevelTap(static_cast<const TaviLevelTap*>(ptr));
        return 1;
    }
    if (index == kVendorCleanupRules && ptr) {
        effect.setCleanupRules(*static_cast<const CleanupSettings*>(ptr));
        return 1;
    }
    if (index == kVendorContentScale)
        return getEditor() && getEditor()->setContentScale(opt) ? 1 : 0;
    return CTAVI_vst::vendorSpecific(index, value, ptr, opt);
}

void CTAVIguivst::setEditorScale(float scale)
{
    if (scale == 0.0f || (scale >= kStateChunkMinScale && scale <= kStateChunkMaxScale))
        editorScale.store(scale, std::memory_order_relaxed);
}

// ---- the state chunk ----------------------------------------------------------------------

VstInt32 CTAVIguivst::getChunk(void** data, bool)
{
    StateChunk state;
    for (int index = 0; index < kNumParams; ++index)
        state.values[static_cast<std::size_t>(index)] = effect.getParameter(index);
    state.fileName = copyOutputFileName();
    state.editorScale = getEditorScale();
    chunk = writeStateChunk(state);
    *data = chunk.data();
    return static_cast<VstInt32>(chunk.size());
}

VstInt32 CTAVIguivst::setChunk(void* data, VstInt32 byteSize, bool)
{
    std::string why;
    const std::optional<StateChunk> state = byteSize < 0
        ? std::nullopt
        : readStateChunk(data, static_cast<std::size_t>(byteSize), &why);
    if (!state) {
        MemLog::Get().line() << "setChunk: refused a chunk of " << byteSize << " bytes: "
                             << (byteSize < 0 ? "a negative size" : why);
        return 0;
    }
    // The name first, so that a recording the file output switches on goes to it. A name the
    // effect cannot take (it took it when it saved it) leaves the one in force.
    setOutputFileName(state->fileName.c_str());
    // The editor takes a chosen size when it next opens.
    setEditorScale(state->editorScale);
    for (int index = 0; index < kNumParams; ++index)
        setParameter(index, state->values[static_cast<std::size_t>(index)]);
    return 1;
}
