#include "host/PluginHost.h"

#include "host/HostError.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using EntryFunction = AEffect* (*)(audioMasterCallback);

// The host being constructed on this thread: plug-ins call back before they have handed us
// their record (the version question, the sample rate asked by a constructor).
thread_local PluginHost* constructingHost = nullptr;

// Capabilities this host has. Everything else is answered "no".
const char* const hostCapabilities[] = {
    "receiveVstEvents",
    "receiveVstMidiEvent",
    "startStopProcess",
    "offline",
};

std::string trimmed(const char* text, std::size_t size)
{
    return std::string(text, strnlen(text, size));
}

} // namespace

PluginHost::PluginHost(const std::string& path, float sampleRate, int blockSize)
    : path_(path)
    , sampleRate_(sampleRate)
    , blockSize_(blockSize)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        throw HostError(path + ": cannot open plug-in: " + std::strerror(errno));
    if (S_ISDIR(status.st_mode))
        throw HostError(path + ": cannot open plug-in: is a directory");
    if (::access(path.c_str(), R_OK) != 0)
        throw HostError(path + ": cannot open plug-in: " + std::strerror(errno));

    // RTLD_NODELETE: closing the plug-in does not unmap it. Plug-ins and the libraries they
    // pull in (libjack, toolkits) keep objects reachable only from their own globals and may
    // leave threads or exit handlers behind; unmapping them under those would crash or, at
    // best, turn their static data into leaks. Hosts commonly keep plug-in code loaded.
    library_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library_) {
        const char* reason = ::dlerror();
        throw HostError(path + ": cannot load plug-in: " + (reason ? reason : "unknown error"));
    }

    EntryFunction entry = nullptr;
    for (const char* name : { "VSTPluginMain", "main", "main_macho" }) {
        entry = reinterpret_cast<EntryFunction>(::dlsym(library_, name));
        if (entry)
            break;
    }
    if (!entry) {
        ::dlclose(library_);
        throw HostError(path + ": not a VST 2 plug-in: no entry function (VSTPluginMain, main "
                               "or main_macho)");
    }

    constructingHost = this;
    effect_ = entry(hostCallback);
    constructingHost = nullptr;
    if (!effect_) {
        ::dlclose(library_);
        throw HostError(path + ": the plug-in refused to load (its entry function answered "
                               "null)");
    }
    if (effect_->magic != kEffectMagic) {
        // Not a record we can trust with any call; leak rather than call into it.
        effect_ = nullptr;
        ::dlclose(library_);
        throw HostError(path + ": not a VST 2 plug-in: bad magic number in its record");
    }
    effect_->resvd1 = reinterpret_cast<VstIntPtr>(this);

    dispatch(effOpen);
    dispatch(effSetSampleRate, 0, 0, nullptr, sampleRate_);
    dispatch(effSetBlockSize, 0, blockSize_);

    const int inputs = effect_->numInputs > 0 ? effect_->numInputs : 0;
    const int outputs = effect_->numOutputs > 0 ? effect_->numOutputs : 0;
    inputs_.assign(static_cast<std::size_t>(inputs), std::vector<float>(blockSize_, 0.0f));
    outputs_.assign(static_cast<std::size_t>(outputs), std::vector<float>(blockSize_, 0.0f));
    for (auto& channel : inputs_)
        inputPointers_.push_back(channel.data());
    for (auto& channel : outputs_)
        outputPointers_.push_back(channel.data());
    // Plug-ins may read one pointer even when they announce none.
    inputPointers_.push_back(nullptr);
    outputPointers_.push_back(nullptr);
}

PluginHost::~PluginHost()
{
    if (effect_) {
        if (resumed_)
            suspend();
        dispatch(effClose);
        effect_ = nullptr;
    }
    if (library_)
        ::dlclose(library_);
}

VstIntPtr PluginHost::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
    float opt)
{
    return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

std::string PluginHost::dispatchText(VstInt32 opcode, VstInt32 index)
{
    // Far larger than the interface's nominal lengths: plug-ins overrun them.
    char text[512] = {};
    dispatch(opcode, index, 0, text);
    return trimmed(text, sizeof(text));
}

std::string PluginHost::effectName()
{
    return dispatchText(effGetEffectName, 0);
}

std::string PluginHost::vendorString()
{
    return dispatchText(effGetVendorString, 0);
}

std::string PluginHost::productString()
{
    return dispatchText(effGetProductString, 0);
}

VstIntPtr PluginHost::canDo(const std::string& capability)
{
    std::string text = capability;
    return dispatch(effCanDo, 0, 0, text.data());
}

std::string PluginHost::parameterName(int index)
{
    return dispatchText(effGetParamName, index);
}

std::string PluginHost::parameterLabel(int index)
{
    return dispatchText(effGetParamLabel, index);
}

std::string PluginHost::parameterDisplay(int index)
{
    return dispatchText(effGetParamDisplay, index);
}

float PluginHost::parameterValue(int index)
{
    return effect_->getParameter(effect_, index);
}

bool PluginHost::setParameterFromText(int index, const std::string& text)
{
    std::string copy = text;
    return dispatch(effString2Parameter, index, 0, copy.data()) != 0;
}

bool PluginHost::setCleanupRules(const CleanupSettings& rules)
{
    CleanupSettings copy = rules;
    return dispatch(effVendorSpecific, kVendorCleanupRules, 0, &copy) == 1;
}

bool PluginHost::askExactEventDates()
{
    return dispatch(effVendorSpecific, kExactEventDatesOpcodeIndex, 1) == 1;
}

void PluginHost::resume()
{
    if (resumed_)
        return;
    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
    resumed_ = true;
}

void PluginHost::suspend()
{
    if (!resumed_)
        return;
    dispatch(effStopProcess);
    dispatch(effMainsChanged, 0, 0);
    resumed_ = false;
}

void PluginHost::processBlock(const float* input, float* output, int n)
{
    if (n < 0 || n > blockSize_)
        throw HostError(path_ + ": block of " + std::to_string(n) + " samples exceeds the block "
                                                                    "size");
    for (auto& channel : inputs_)
        std::memcpy(channel.data(), input, static_cast<std::size_t>(n) * sizeof(float));
    for (auto& channel : outputs_)
        std::fill(channel.begin(), channel.begin() + n, 0.0f);

    ++blockIndex_;
    currentBlockStart_ = samplesStreamed_;
    processing_ = true;
    effect_->processReplacing(effect_, inputPointers_.data(), outputPointers_.data(), n);
    processing_ = false;
    samplesStreamed_ += n;

    if (outputs_.empty()) {
        std::fill(output, output + n, 0.0f);
    } else if (outputs_.size() == 1) {
        std::memcpy(output, outputs_[0].data(), static_cast<std::size_t>(n) * sizeof(float));
    } else {
        const float scale = 1.0f / static_cast<float>(outputs_.size());
        for (int i = 0; i < n; ++i) {
            float sum = 0.0f;
            for (const auto& channel : outputs_)
                sum += channel[static_cast<std::size_t>(i)];
            output[i] = sum * scale;
        }
    }
}

void PluginHost::collectEvents(const VstEvents* events)
{
    if (!events)
        return;
    for (VstInt32 i = 0; i < events->numEvents; ++i) {
        const VstEvent* event = events->events[i];
        if (!event)
            continue;
        if (event->type != kVstMidiType) {
            ++otherEvents_;
            continue;
        }
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        CollectedMidiEvent collected {};
        collected.blockIndex = processing_ ? blockIndex_ : -1;
        collected.blockStart = processing_ ? currentBlockStart_ : samplesStreamed_;
        collected.deltaFrames = midi->deltaFrames;
        for (int b = 0; b < 3; ++b)
            collected.bytes[static_cast<std::size_t>(b)]
                = static_cast<std::uint8_t>(midi->midiData[b]);
        midiEvents_.push_back(collected);
    }
}

VstIntPtr PluginHost::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
    VstIntPtr value, void* ptr, float opt)
{
    PluginHost* host = nullptr;
    if (effect && effect->resvd1)
        host = reinterpret_cast<PluginHost*>(effect->resvd1);
    else
        host = constructingHost;
    if (!host) {
        // Questions that need no host: answered the same for everybody.
        return opcode == audioMasterVersion ? kHostVersion : 0;
    }
    return host->answer(opcode, index, value, ptr, opt);
}

VstIntPtr PluginHost::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float)
{
    switch (opcode) {
    case audioMasterSizeWindow:
        return sizeWindow_ && sizeWindow_(static_cast<int>(index), static_cast<int>(value)) ? 1 : 0;
    case audioMasterVersion:
        return kHostVersion;
    case audioMasterAutomate:
        ++automations_;
        return 0;
    case audioMasterWantMidi:
        wantsMidi_ = value != 0;
        return 1;
    case audioMasterProcessEvents:
        collectEvents(static_cast<const VstEvents*>(ptr));
        return 1;
    case audioMasterGetSampleRate:
        return static_cast<VstIntPtr>(sampleRate_);
    case audioMasterGetBlockSize:
        return blockSize_;
    case audioMasterGetCurrentProcessLevel:
        // 2: inside the audio callback; 1: the user-interface thread.
        return processing_ ? 2 : 1;
    case audioMasterGetAutomationState:
        return 1; // automation off
    case audioMasterGetVendorString:
        if (ptr)
            std::strcpy(static_cast<char*>(ptr), kHostVendor);
        return 1;
    case audioMasterGetProductString:
        if (ptr)
            std::strcpy(static_cast<char*>(ptr), kHostProduct);
        return 1;
    case audioMasterGetVendorVersion:
        return 1000;
    case audioMasterCanDo: {
        if (!ptr)
            return 0;
        const char* capability = static_cast<const char*>(ptr);
        for (const char* own : hostCapabilities) {
            if (std::strcmp(capability, own) == 0)
                return 1;
        }
        return -1;
    }
    case audioMasterGetLanguage:
        return 1; // English
    case audioMasterUpdateDisplay:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterIdle:
        return 1;
    default:
        return 0;
    }
}
