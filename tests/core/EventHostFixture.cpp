#include "tests/core/EventHostFixture.h"

#include <algorithm>
#include <cmath>

namespace tavi::test {

EventHost* EventHost::current = nullptr;

EventHost::EventHost()
{
    current = this;
    events.reserve(1 << 16);
    deliveryBlocks.reserve(1 << 16);
}

EventHost::~EventHost()
{
    current = nullptr;
}

VstIntPtr EventHost::callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    EventHost* host = current;
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return host ? host->rateAnswer : 0;
    case audioMasterUpdateDisplay:
        if (host)
            ++host->updateDisplayCalls;
        return 1;
    case audioMasterWantMidi:
        if (host)
            ++host->wantMidiCalls;
        return 1;
    case audioMasterProcessEvents: {
        if (!host)
            return 0;
        host->deliveryBlocks.push_back(host->block);
        const auto* list = static_cast<const VstEvents*>(ptr);
        for (VstInt32 i = 0; list && i < list->numEvents; ++i) {
            const auto* e = reinterpret_cast<const VstMidiEvent*>(list->events[i]);
            if (e->type != kVstMidiType || e->byteSize != 24)
                continue;
            host->events.push_back({ host->block, host->blockStart, host->blockFrames,
                e->deltaFrames, static_cast<unsigned char>(e->midiData[0]),
                static_cast<unsigned char>(e->midiData[1]),
                static_cast<unsigned char>(e->midiData[2]) });
        }
        if (host->onEvents)
            host->onEvents();
        return 1;
    }
    default:
        return 0;
    }
}

std::vector<HostEvent> EventHost::withStatus(unsigned char kind) const
{
    std::vector<HostEvent> found;
    for (const HostEvent& e : events)
        if ((e.status & 0xF0) == kind)
            found.push_back(e);
    return found;
}

std::vector<HostEvent> EventHost::notes() const
{
    std::vector<HostEvent> found;
    for (const HostEvent& e : events)
        if ((e.status & 0xF0) == 0x90 || (e.status & 0xF0) == 0x80)
            found.push_back(e);
    return found;
}

HostedEffect::HostedEffect(EventHost& host)
    : host(host)
    , effect(new CTAVIguivstEx(EventHost::callback))
    , record(effect->getAeffect())
{
    // The detector's own notes, as they are dated and delivered; the live clean-up has tests
    // of its own.
    record->setParameter(record, kParamCleanup, 0.0f);
}

HostedEffect::~HostedEffect()
{
    dispatch(effClose);
}

VstIntPtr HostedEffect::dispatch(
    VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return record->dispatcher(record, opcode, index, value, ptr, opt);
}

void HostedEffect::stream(const std::vector<float>& samples, int block)
{
    if (static_cast<int>(in.size()) < block) {
        // Announced while processing is off, as hosts do.
        const bool on = effect->isMainsOn();
        if (on)
            suspend();
        dispatch(effSetBlockSize, 0, block);
        if (on)
            resume();
        in.resize(static_cast<std::size_t>(block));
        out.resize(static_cast<std::size_t>(block));
    }
    for (std::size_t start = 0; start < samples.size(); start += static_cast<std::size_t>(block)) {
        const std::size_t n
            = std::min<std::size_t>(static_cast<std::size_t>(block), samples.size() - start);
        std::copy(samples.begin() + static_cast<std::ptrdiff_t>(start),
            samples.begin() + static_cast<std::ptrdiff_t>(start + n), in.begin());
        float* inputs[] = { in.data() };
        float* outputs[] = { out.data() };
        host.block = blocks;
        host.blockStart = streamed;
        host.blockFrames = static_cast<std::int32_t>(n);
        record->processReplacing(record, inputs, outputs, static_cast<VstInt32>(n));
        if (played)
            played->insert(played->end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
        host.block = -1;
        host.blockStart = -1;
        host.blockFrames = 0;
        streamed += static_cast<std::int64_t>(n);
        ++blocks;
    }
}

} // namespace tavi::test
