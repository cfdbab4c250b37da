// The LV2 plug-in playing live on a JACK MIDI destination, as the VST 2 plug-in does: the
// notes of the example phrase reach a real receiving client, in the order the host gets them,
// while another thread saves the plug-in's state as hosts may do during playback.

#include "routing/NMidiOut.h"
#include "tests/host/HostTestFixture.h"
#include "tests/lv2/LilvHostFixture.h"
#include "tests/routing/JackFixture.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace tavi::test;

std::vector<int> noteOnKeys(const std::vector<std::vector<unsigned char>>& messages)
{
    std::vector<int> keys;
    for (const auto& bytes : messages) {
        if (bytes.size() == 3 && (bytes[0] & 0xF0) == 0x90 && bytes[2] > 0)
            keys.push_back(bytes[1]);
    }
    return keys;
}

TEST(Lv2Device, TheNotesReachAJackDestinationWhileTheStateIsSaved)
{
    sharedJackServer();
    TMidiReceiver synth("synth", { "in" });
    const unsigned device = NMidiOut::NameToDevice(synth.portName(0).c_str());

    const std::vector<float>& phrase = examplePhrase().samples;
    LilvHost host(examplePhrase().rate, 512);
    host.setControl("device", static_cast<float>(device));
    host.setControl("midi_out_enabled", 1.0f);
    host.activate();

    std::atomic<bool> playing { true };
    std::atomic<int> saves { 0 };
    LilvHost* shared = &host;
    std::thread saver([&] {
        while (playing.load()) {
            const auto properties = shared->pluginProperties();
            if (properties.size() > 1)
                ++saves;
        }
    });
    // The saver runs before, between and after the halves of the phrase, however the two
    // threads are scheduled: streaming is far faster than real time and could end before the
    // saver's first turn.
    const auto waitForSave = [&saves] {
        const int seen = saves.load();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (saves.load() == seen && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_GT(saves.load(), seen) << "the state was not saved while the phrase played";
    };
    const auto half = phrase.begin() + static_cast<std::ptrdiff_t>(phrase.size() / 2);
    waitForSave();
    host.stream(std::vector<float>(phrase.begin(), half));
    waitForSave();
    host.stream(std::vector<float>(half, phrase.end()));
    playing = false;
    saver.join();

    std::vector<std::vector<unsigned char>> sent;
    for (const Lv2MidiEvent& e : host.midiEvents())
        sent.emplace_back(e.bytes.begin(), e.bytes.end());
    const std::vector<int> expected = noteOnKeys(sent);
    ASSERT_GT(expected.size(), 5u);

    // Note-ons and note-offs, and the program change sent when the device opened.
    std::size_t noteMessages = 0;
    for (const auto& bytes : sent)
        noteMessages += (bytes[0] & 0xE0) == 0x80 ? 1 : 0;
    const auto arrived = synth.waitForEvents(noteMessages);
    std::vector<std::vector<unsigned char>> played;
    for (const TMidiReceiver::Event& e : arrived)
        played.push_back(e.bytes);
    EXPECT_EQ(noteOnKeys(played), expected);
    EXPECT_EQ(host.runAllocations(), 0u);

    // Switched off, the device is let go.
    host.setControl("midi_out_enabled", 0.0f);
    host.stream(std::vector<float>(4096, 0.0f));
    host.deactivate();
    for (int i = 0; i < 100 && synth.connectionCount(0) > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(synth.connectionCount(0), 0);
}

} // namespace
