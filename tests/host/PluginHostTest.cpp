// PluginHost with our plug-in, with third-party Debian plug-ins and with test plug-ins.

#include "host/HostError.h"
#include "host/PluginHost.h"
#include "tests/host/HostTestFixture.h"

#include "TaviVersion.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace tavi::test;

TEST(PluginHost, LoadsOurPluginAndReadsItsParameters)
{
    PluginHost host(taviPlugin(), 44100.0f, 256);
    EXPECT_EQ(host.effectName(), "TAVI Audio To MIDI VST");
    EXPECT_EQ(host.vendorString(), "KELMORAN");
    EXPECT_EQ(host.vendorVersion(), 8);
    EXPECT_EQ(host.category(), 3);
    ASSERT_EQ(host.numParams(), 97);
    EXPECT_EQ(host.parameterName(1), "Sensitivity");
    EXPECT_EQ(host.parameterDisplay(1), "-35 dB");
    EXPECT_TRUE(host.setParameterFromText(1, "-20"));
    EXPECT_EQ(host.parameterDisplay(1), "-20 dB");
    EXPECT_FALSE(host.setParameterFromText(1, "5"));
    EXPECT_EQ(host.canDo("sendVstMidiEvent"), 1);
}

TEST(PluginHost, OurPluginPassesAudioThroughUnchanged)
{
    PluginHost host(taviPlugin(), 44100.0f, 64);
    // No look-ahead, no latency: the audio passes through undelayed.
    ASSERT_TRUE(host.setParameterFromText(96, "0"));
    host.resume();
    std::vector<float> input(64), output(64, 7.0f);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin(0.1f * static_cast<float>(i)) * 0.8f;
    host.processBlock(input.data(), output.data(), 64);
    EXPECT_EQ(output, input);
    host.processBlock(input.data(), output.data(), 10);
    EXPECT_EQ(std::vector<float>(output.begin(), output.begin() + 10),
        std::vector<float>(input.begin(), input.begin() + 10));
    EXPECT_EQ(host.samplesStreamed(), 74);
    EXPECT_THROW(host.processBlock(input.data(), output.data(), 65), HostError);
}

TEST(PluginHost, AnswersPluginsAsAHostShould)
{
    PluginHost host(taviPlugin(), 48000.0f, 300);
    AEffect* effect = host.effect();
    EXPECT_EQ(PluginHost::hostCallback(effect, audioMasterVersion, 0, 0, nullptr, 0), 2400);
    EXPECT_EQ(PluginHost::hostCallback(nullptr, audioMasterVersion, 0, 0, nullptr, 0), 2400);
    EXPECT_EQ(PluginHost::hostCallback(effect, audioMasterGetSampleRate, 0, 0, nullptr, 0), 48000);
    EXPECT_EQ(PluginHost::hostCallback(effect, audioMasterGetBlockSize, 0, 0, nullptr, 0), 300);
    char text[128] = {};
    PluginHost::hostCallback(effect, audioMasterGetVendorString, 0, 0, text, 0);
    EXPECT_STREQ(text, PluginHost::kHostVendor);
    PluginHost::hostCallback(effect, audioMasterGetProductString, 0, 0, text, 0);
    EXPECT_STREQ(text, "tavi");
    const struct {
        const char* capability;
        VstIntPtr answer;
    } capabilities[] = {
        { "receiveVstMidiEvent", 1 },
        { "receiveVstEvents", 1 },
        { "sendVstMidiEvent", -1 },
        { "sizeWindow", -1 },
        { "", -1 },
    };
    for (const auto& row : capabilities) {
        std::string name = row.capability;
        EXPECT_EQ(PluginHost::hostCallback(effect, audioMasterCanDo, 0, 0, name.data(), 0),
            row.answer)
            << row.capability;
    }
    EXPECT_EQ(PluginHost::hostCallback(effect, audioMasterCanDo, 0, 0, nullptr, 0), 0);
}

TEST(PluginHost, CollectsMidiEventsWithTheirBlockPositions)
{
    PluginHost host(testPlugin("MidiSenderPlugin"), 44100.0f, 100);
    EXPECT_EQ(host.effectName(), "MIDI Sender");
    host.resume();
    std::vector<float> input(100, 0.25f), output(100);
    const int sizes[] = { 100, 40, 7, 100 };
    for (int n : sizes)
        host.processBlock(input.data(), output.data(), n);
    // Outputs 0 (= input) and 1 (= 3 x input) mixed: 2 x input.
    EXPECT_EQ(output[0], 0.5f);

    const auto& events = host.midiEvents();
    ASSERT_EQ(events.size(), 4u);
    const std::int64_t starts[] = { 0, 100, 140, 147 };
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].blockIndex, static_cast<std::int64_t>(i));
        EXPECT_EQ(events[i].blockStart, starts[i]);
        EXPECT_EQ(events[i].deltaFrames, sizes[i] / 2);
        EXPECT_EQ(events[i].position(), starts[i] + sizes[i] / 2);
        EXPECT_EQ(events[i].bytes[0], 0x90);
        EXPECT_EQ(events[i].bytes[1], i);
        EXPECT_EQ(events[i].bytes[2], 100);
    }
}

TEST(PluginHost, EventsOutsideProcessingAreMarked)
{
    PluginHost host(taviPlugin(), 44100.0f, 64);
    VstMidiEvent note {};
    note.type = kVstMidiType;
    note.byteSize = 24;
    note.midiData[0] = static_cast<char>(0x80);
    VstEvent sysex {};
    sysex.type = kVstSysExType;
    VstEvents events {};
    events.numEvents = 2;
    events.events[0] = reinterpret_cast<VstEvent*>(&note);
    events.events[1] = &sysex;
    // The plug-in itself may already have sent events (its program change on construction).
    const std::size_t before = host.midiEvents().size();
    EXPECT_EQ(PluginHost::hostCallback(host.effect(), audioMasterProcessEvents, 0, 0, &events, 0),
        1);
    ASSERT_EQ(host.midiEvents().size(), before + 1);
    EXPECT_EQ(host.midiEvents().back().blockIndex, -1);
    EXPECT_EQ(host.midiEvents().back().bytes[0], 0x80);
    EXPECT_EQ(host.otherEventCount(), 1);
}

// Debian's VST 2 plug-ins prove the host is not shaped around our own plug-in alone. (LSP's
// plug-ins, which leave their own allocations behind, are loaded in a separate process by the
// command tests.)
TEST(PluginHost, LoadsThirdPartyPlugins)
{
    const char* const paths[] = {
        "/usr/lib/vst/3BandEQ-vst.so",
        "/usr/lib/vst/MVerb-vst.so",
    };
    int loaded = 0;
    for (const char* path : paths) {
        if (!std::filesystem::exists(path))
            continue;
        ++loaded;
        PluginHost host(path, 44100.0f, 128);
        EXPECT_FALSE(host.effectName().empty()) << path;
        EXPECT_GT(host.numParams(), 0) << path;
        EXPECT_FALSE(host.parameterName(0).empty()) << path;
        host.resume();
        std::vector<float> input(128), output(128);
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] = 0.3f * std::sin(0.05f * static_cast<float>(i));
        for (int block = 0; block < 20; ++block)
            host.processBlock(input.data(), output.data(), 128);
        for (float sample : output)
            EXPECT_TRUE(std::isfinite(sample)) << path;
        host.suspend();
    }
    if (loaded == 0)
        GTEST_SKIP() << "no Debian VST 2 plug-ins installed (scripts/setup installs them)";
}

TEST(PluginHost, ThirdPartyParametersMatchWhatTheyAnnounce)
{
    const char* path = "/usr/lib/vst/3BandEQ-vst.so";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "dpf-plugins-vst not installed";
    PluginHost host(path, 44100.0f, 128);
    ASSERT_EQ(host.numParams(), 6);
    EXPECT_EQ(host.parameterName(0), "Low");
    EXPECT_EQ(host.parameterLabel(0), "dB");
    EXPECT_EQ(host.effect()->numInputs, 2);
}

TEST(PluginHost, ReportsPluginsThatCannotLoad)
{
    ScratchFolder folder;
    const std::string text = (folder / "text.so").string();
    {
        std::FILE* file = std::fopen(text.c_str(), "w");
        std::fputs("not a shared object", file);
        std::fclose(file);
    }
    const struct {
        std::string path;
        const char* reason;
    } rows[] = {
        { (folder / "missing.so").string(), "No such file or directory" },
        { folder.path.string(), "is a directory" },
        { text, "cannot load plug-in" },
        { "/lib/x86_64-linux-gnu/libm.so.6", "no entry function" },
        { testPlugin("NullEntryPlugin"), "refused to load" },
    };
    for (const auto& row : rows) {
        try {
            PluginHost host(row.path, 44100.0f, 64);
            ADD_FAILURE() << row.path << " loaded";
        } catch (const HostError& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind(row.path + ": ", 0), 0u) << message;
            EXPECT_NE(message.find(row.reason), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

} // namespace
