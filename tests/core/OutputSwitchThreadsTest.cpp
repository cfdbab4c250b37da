// Device and file switches set from the audio thread are carried out on the switch worker,
// never on the calling thread; from any other thread they are done when setParameter returns.

#include "core/CTAVIguivstEx.h"
#include "core/OutputSwitchWorker.h"
#include "routing/TNoteOut.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(OutputSwitchWorker, CarriesOutTheNewestValueOfEachSlotInRequestOrder)
{
    std::mutex lock;
    std::vector<std::pair<int, float>> applied;
    std::atomic<bool> entered { false };
    std::atomic<bool> release { false };
    {
        OutputSwitchWorker worker([&](int slot, float value) {
            if (!entered.exchange(true)) {
                while (!release.load())
                    std::this_thread::yield();
            }
            std::lock_guard guard(lock);
            applied.emplace_back(slot, value);
        });
        worker.request(1, 1.0f);
        while (!entered.load()) // the worker is inside the first switch
            std::this_thread::yield();
        worker.request(2, 5.0f);
        worker.request(0, 3.0f);
        worker.request(2, 6.0f); // replaces 5, now newer than slot 0's request
        release = true;
        worker.waitIdle();
        {
            std::lock_guard guard(lock);
            EXPECT_EQ(applied,
                (std::vector<std::pair<int, float>> { { 1, 1.0f }, { 0, 3.0f }, { 2, 6.0f } }));
        }
        worker.request(3, 9.0f);
    } // the destructor carries out what is still requested
    ASSERT_EQ(applied.size(), 4u);
    EXPECT_EQ(applied.back(), (std::pair { 3, 9.0f }));
}

// The threads on which the effect last created and destroyed a device output.
std::atomic<std::thread::id> deviceCreatedOn {};
std::atomic<std::thread::id> deviceDestroyedOn {};

class DeviceOut : public TmtNoteOut {
public:
    void NoteOn(int) noexcept override { }
    void NoteOff(int) noexcept override { }
    ~DeviceOut() override { deviceDestroyedOn = std::this_thread::get_id(); }
};

class DeviceEffect : public CTAVIguivstEx {
public:
    using CTAVIguivstEx::CTAVIguivstEx;

protected:
    TNoteOut* createDeviceOutput(unsigned) override
    {
        deviceCreatedOn = std::this_thread::get_id();
        return new DeviceOut;
    }
};

// What the host answers to audioMasterGetCurrentProcessLevel, and an effect to set a parameter
// on from inside processReplacing (when the host receives events).
std::atomic<VstIntPtr> processLevel { kVstProcessLevelUser };
AEffect* switchFromInside = nullptr;

VstIntPtr switchingHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterGetSampleRate:
        return 44100;
    case audioMasterGetCurrentProcessLevel:
        return processLevel.load();
    case audioMasterProcessEvents:
        if (AEffect* record = switchFromInside) {
            switchFromInside = nullptr;
            record->setParameter(record, CTAVIguivst::kParamMidiOut, 0.0f);
        }
        return 1;
    default:
        return 0;
    }
}

bool waitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 5000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

TEST(OutputSwitches, FromTheAudioThreadTheyGoToTheWorker)
{
    auto* effect = new DeviceEffect(switchingHost);
    AEffect* record = effect->getAeffect();
    const auto self = std::this_thread::get_id();

    // A host's user-interface thread: done at once, on the caller's thread.
    processLevel = kVstProcessLevelUser;
    record->setParameter(record, CTAVIguivst::kParamMidiOut, 1.0f);
    EXPECT_EQ(record->getParameter(record, CTAVIguivst::kParamMidiOut), 1.0f);
    EXPECT_EQ(deviceCreatedOn.load(), self);
    record->setParameter(record, CTAVIguivst::kParamMidiOut, 0.0f);

    // A host that sets parameters on its real-time thread between blocks.
    processLevel = kVstProcessLevelRealtime;
    deviceCreatedOn = std::thread::id();
    record->setParameter(record, CTAVIguivst::kParamMidiOut, 1.0f);
    ASSERT_TRUE(
        waitFor([&] { return record->getParameter(record, CTAVIguivst::kParamMidiOut) == 1.0f; }));
    EXPECT_NE(deviceCreatedOn.load(), self);
    EXPECT_NE(deviceCreatedOn.load(), std::thread::id());

    // From inside processReplacing (the host's event callback sets a parameter).
    processLevel = kVstProcessLevelUnknown;
    record->dispatcher(record, effMainsChanged, 0, 1, nullptr, 0.0f);
    std::vector<float> block(512, 0.0f);
    float* inputs[] = { block.data() };
    float* outputs[] = { block.data() };
    record->processReplacing(record, inputs, outputs, 512); // delivers the program change
    deviceDestroyedOn = std::thread::id();
    switchFromInside = record;
    record->setParameter(record, CTAVIguivst::kParamInstrument, 0.5f); // one more to deliver
    record->processReplacing(record, inputs, outputs, 512);
    EXPECT_EQ(switchFromInside, nullptr) << "the host saw no events";
    ASSERT_TRUE(
        waitFor([&] { return record->getParameter(record, CTAVIguivst::kParamMidiOut) == 0.0f; }));

    EXPECT_TRUE(waitFor([&] { return deviceDestroyedOn.load() != std::thread::id(); }));
    EXPECT_NE(deviceDestroyedOn.load(), self);
    record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
}

} // namespace
