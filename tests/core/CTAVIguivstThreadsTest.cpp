#include "core/CTAVIguivst.h"

#include "core/CTAVIguivstEx.h"
#include "platform/ShowMessage.h"
#include "routing/TNoteOut.h"
#include "routing/TRecordingWriter.h"
#include "tests/support/Tone.h"
#include "tests/core/FakeHostFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/QuietHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;

class TFakeDeviceOut : public TmtNoteOut {
public:
    void NoteOn(int) noexcept override { ++notes; }
    void NoteOff(int) noexcept override { ++notes; }
    std::atomic<int> notes { 0 };
};

// Opens a stand-in device for every device number.
class DeviceEffect : public CTAVIguivstEx {
public:
    using CTAVIguivstEx::CTAVIguivstEx;

protected:
    TNoteOut* createDeviceOutput(unsigned) override { return new TFakeDeviceOut; }
};

// Samples in the block of at most 512 that starts at `at`.
VstInt32 blockAt(const std::vector<float>& samples, std::size_t at)
{
    return static_cast<VstInt32>(std::min<std::size_t>(512, samples.size() - at));
}

std::vector<float> phrase(int key)
{
    // Half a second of a tone, then three and a half seconds of digital silence: every phrase
    // ends with the silence rule closing the outputs and handing the recording over.
    std::vector<float> samples = tavi::test::sineTone(tavi::test::keyFrequency(key), 0.5, kRate);
    samples.resize(std::size_t(kRate * 4), 0.0f);
    return samples;
}

TEST(CTAVIguivstThreads, OutputSwitchesWhileAudioRunsAndTheWriterWrites)
{
    MessageHandler previous = setMessageHandler([](const std::string&, const std::string&) {});
    const fs::path dir
        = fs::temp_directory_path() / ("tavi-effect-threads-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string file = (dir / "take.mid").string();

    DeviceEffect* effect = new DeviceEffect(quietHost);
    AEffect* record = effect->getAeffect();
    ASSERT_EQ(record->dispatcher(record, effVendorSpecific, CTAVIguivst::kVendorSetOutputFile, 0,
                  const_cast<char*>(file.c_str()), 0.0f),
        1);
    record->setParameter(record, CTAVIguivst::kParamFileOut, 1.0f);
    record->dispatcher(record, effMainsChanged, 0, 1, nullptr, 0.0f);

    std::vector<std::vector<float>> phrases;
    for (int key : { 60, 64, 67, 72 })
        phrases.push_back(phrase(key));
    std::atomic<bool> done { false };
    std::size_t audioAllocations = 0;
    std::thread audio([&] {
        std::vector<float> out(512);
        tavi::test::AllocationCounter counter;
        for (int round = 0; round < 3; ++round) {
            for (const std::vector<float>& samples : phrases) {
                for (std::size_t at = 0; at < samples.size(); at += 512) {
                    float* in[1] = { const_cast<float*>(samples.data() + at) };
                    float* outs[1] = { out.data() };
                    record->processReplacing(record, in, outs, blockAt(samples, at));
                }
            }
        }
        audioAllocations = counter.count();
        done = true;
    });
    // The user-interface thread switches outputs and settings meanwhile.
    int step = 0;
    while (!done) {
        switch (step++ % 7) {
        case 0:
            record->setParameter(record, CTAVIguivst::kParamMidiOut, 1.0f);
            break;
        case 1:
            record->setParameter(record, CTAVIguivst::kParamInstrument, float(step % 10) / 10.0f);
            break;
        case 2:
            record->setParameter(record, CTAVIguivst::kParamDevice, float(step % 3));
            break;
        case 3:
            record->setParameter(record, CTAVIguivst::kParamHostOut, float(step % 2));
            break;
        case 4:
            record->setParameter(record, CTAVIguivst::kParamMidiOut, 0.0f);
            break;
        case 5:
            record->setParameter(record, CTAVIguivst::kParamFileOut, float(step % 4 != 0));
            break;
        case 6:
            record->dispatcher(record, effVendorSpecific, CTAVIguivst::kVendorSetOutputFile, 0,
                const_cast<char*>(file.c_str()), 0.0f);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    audio.join();
    EXPECT_EQ(audioAllocations, 0u);
    effect->getRecordingWriter().Wait();
    EXPECT_TRUE(effect->getRecordingWriter().LastWriteSucceeded());
    record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
    setMessageHandler(previous);
    fs::remove_all(dir);
}

TEST(CTAVIguivstThreads, DestructionWaitsForTheWriteTheSilenceStarted)
{
    const fs::path dir
        = fs::temp_directory_path() / ("tavi-effect-close-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string file = (dir / "take.mid").string();
    CTAVIguivstEx* effect = new CTAVIguivstEx(quietHost);
    AEffect* record = effect->getAeffect();
    record->dispatcher(record, effVendorSpecific, CTAVIguivst::kVendorSetOutputFile, 0,
        const_cast<char*>(file.c_str()), 0.0f);
    record->setParameter(record, CTAVIguivst::kParamFileOut, 1.0f);
    std::vector<float> samples = phrase(69);
    std::thread audio([&] {
        std::vector<float> out(512);
        for (std::size_t at = 0; at < samples.size(); at += 512) {
            float* in[1] = { samples.data() + at };
            float* outs[1] = { out.data() };
            record->processReplacing(record, in, outs, blockAt(samples, at));
        }
    });
    audio.join();
    // The silence handed the recording to the writer; closing right away must not lose it.
    record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_GT(fs::file_size(file), 40u);
    fs::remove_all(dir);
}

} // namespace
