#include "routing/TNoteRecorder.h"
#include "routing/TVSTMIDIOut.h"

#include "tests/routing/RoutingFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using tavi::test::TFakeDetector;
using tavi::test::TFakeHost;

// Audio runs on one thread while a second thread attaches, opens, closes, detaches and
// destroys host outputs and changes every setting. A listener destroyed while a frame still
// walks the list, or any unordered access to the recorder's state, shows up under the thread
// sanitizer (and as a crash under the address sanitizer).
TEST(TNoteRecorderThreads, SwitchingOutputsWhileAudioRuns)
{
    TFakeDetector detector;
    TFakeHost host;
    host.keep = false; // events come from both threads; only the atomic count is kept
    TNoteRecorder recorder;
    detector.FrameHandler = &recorder;
    recorder.Init(&detector);
    recorder.active = true;
    auto* resident = new TVSTMIDIOut(&host);
    recorder.addListener(resident);
    resident->Open();

    std::atomic<bool> done { false };
    std::atomic<long> frames { 0 };
    std::thread audio([&] {
        long block = 0;
        while (!done.load(std::memory_order_relaxed)) {
            for (int i = 0; i < 84; i += 7)
                detector.states[i] = ((block + i) / 3) % 2 == 0;
            detector.Feed(256);
            host.samplesProcessed += 256;
            ++block;
            frames = block;
        }
    });

    for (int i = 0; i < 1500; ++i) {
        auto* out = new TVSTMIDIOut(&host);
        recorder.addListener(out);
        out->Open();
        recorder.SetMidiInstrument(i % 128);
        if (i % 10 == 0)
            recorder.SetMidiChannel(i % 16);
        if (i % 15 == 0)
            recorder.SetMidiVolume(60 + i % 60);
        if (i % 25 == 0) {
            resident->Close();
            resident->Open();
        }
        out->Close();
        recorder.removeListener(out);
        out->Destroy();
        if (i % 100 == 0) // let the audio thread get well into frames in between
            while (frames.load() < i / 10)
                std::this_thread::yield();
    }
    done = true;
    audio.join();

    EXPECT_EQ(recorder.GetListeners().size(), 1u);
    EXPECT_GT(host.sent.load(), 1500);
}
