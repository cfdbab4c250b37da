#include "tests/core/ReentrantHostFixture.h"

#include <algorithm>
#include <cstring>

namespace tavi::test {

namespace {
ReentrantHost* current = nullptr;
}

ReentrantHost::ReentrantHost(Kind hostKind)
    : kind(hostKind)
{
    current = this;
}

ReentrantHost::~ReentrantHost()
{
    if (current == this)
        current = nullptr;
}

void ReentrantHost::callBack(AEffect* effect)
{
    inside = true;
    ++reentries;
    char text[256] = {};
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effGetEffectName, 0, 0, text, 0.0f);
    namesSeen.emplace_back(text);
    effect->dispatcher(effect, effGetVendorString, 0, 0, text, 0.0f);
    effect->dispatcher(effect, effGetProductString, 0, 0, text, 0.0f);
    effect->dispatcher(effect, effGetProgramName, 0, 0, text, 0.0f);
    for (VstInt32 index = 0; index < effect->numParams; ++index) {
        effect->dispatcher(effect, effGetParamName, index, 0, text, 0.0f);
        effect->dispatcher(effect, effGetParamLabel, index, 0, text, 0.0f);
        effect->dispatcher(effect, effGetParamDisplay, index, 0, text, 0.0f);
        effect->getParameter(effect, index);
    }
    effect->dispatcher(effect, effGetParamName, effect->numParams - 1, 0, text, 0.0f);
    parameterNamesSeen.emplace_back(text);
    char capability[] = "receiveVstMidiEvent";
    effect->dispatcher(effect, effCanDo, 0, 0, capability, 0.0f);
    void* chunk = nullptr;
    chunkSizesSeen.push_back(effect->dispatcher(effect, effGetChunk, 0, 0, &chunk, 0.0f));
    inside = false;
}

VstIntPtr ReentrantHost::callback(AEffect* effect, VstInt32 opcode, VstInt32 index,
    VstIntPtr value, void* ptr, float opt)
{
    (void)value;
    ReentrantHost* host = current;
    if (!host)
        return 0;
    host->opcodes.push_back(opcode);
    host->withRecord.push_back(effect != nullptr);
    if (opcode == audioMasterProcessEvents && ptr)
        host->midiEvents += static_cast<VstEvents*>(ptr)->numEvents;
    if (host->kind == Kind::Scanner) {
        // qtractor_plugin_scan's callback, answer for answer.
        switch (opcode) {
        case audioMasterVersion:
            return 2;
        case audioMasterAutomate:
            if (effect)
                effect->setParameter(effect, index, opt);
            return 0;
        case audioMasterGetSampleRate:
            if (effect)
                effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, host->rate);
            return 0;
        case audioMasterGetBlockSize:
            if (effect)
                effect->dispatcher(effect, effSetBlockSize, 0, 1024, nullptr, 0.0f);
            return 0;
        case audioMasterGetAutomationState:
            return 1;
        case audioMasterGetLanguage:
            return 1; // English
        default:
            return 0;
        }
    }
    if (effect && !host->inside)
        host->callBack(effect);
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return static_cast<VstIntPtr>(host->rate);
    case audioMasterProcessEvents:
        return 1;
    default:
        return 0;
    }
}

void ReentrantHost::process(AEffect* effect, const std::vector<float>& tone)
{
    std::vector<float> in(512), out(512);
    for (std::size_t done = 0; done < tone.size(); done += in.size()) {
        const std::size_t n = std::min(in.size(), tone.size() - done);
        std::copy_n(tone.begin() + static_cast<std::ptrdiff_t>(done), n, in.begin());
        float* ins[] = { in.data() };
        float* outs[] = { out.data() };
        inside = true;
        effect->processReplacing(effect, ins, outs, static_cast<VstInt32>(n));
        inside = false;
    }
}

} // namespace tavi::test
