// The LV2 plug-in in our lilv host: the example phrase gives the same notes at the same times as
// the VST 2 plug-in; the recording is written on deactivate and after 3 seconds of silence to the
// file named by patch:Set; run() allocates nothing; a saved state restores every parameter and
// the file name into a new instance, also through a state file.

#include "core/ParameterTable.h"
#include "host/AudioToMidi.h"
#include "host/EventNotes.h"
#include "host/PluginHost.h"
#include "lv2/Lv2Names.h"
#include "tests/host/HostTestFixture.h"
#include "tests/host/MidoFixture.h"
#include "tests/lv2/LilvHostFixture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace tavi::test;
namespace fs = std::filesystem;

constexpr int kBlock = 512;

std::vector<EventNote> notesOf(const LilvHost& host)
{
    EventNoteCollector collector;
    for (const Lv2MidiEvent& e : host.midiEvents()) {
        if (e.bytes.size() == 3)
            collector.add(e.position, e.bytes[0], e.bytes[1], e.bytes[2]);
        else if (e.bytes.size() == 2)
            collector.add(e.position, e.bytes[0], e.bytes[1], 0);
    }
    collector.finish(host.samplesStreamed());
    return collector.notes();
}

bool waitForFile(const fs::path& path)
{
    for (int i = 0; i < 500 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(path);
}

// Both formats stream the phrase as a playing host does (the VST 2 plug-in without tavi's
// request for exact dates): every MIDI message, the program change of the start included,
// arrives at the same sample with the same bytes.
TEST(Lv2Plugin, HearsTheExamplePhraseAsTheVstPluginDoes)
{
    const Phrase& phrase = examplePhrase();
    PluginHost vst(taviPlugin(), static_cast<float>(phrase.rate), kBlock);
    vst.resume();
    std::vector<float> block(kBlock), out(kBlock);
    for (std::size_t at = 0; at < phrase.samples.size(); at += kBlock) {
        const std::size_t n = std::min<std::size_t>(kBlock, phrase.samples.size() - at);
        std::copy_n(phrase.samples.begin() + static_cast<std::ptrdiff_t>(at), n, block.begin());
        vst.processBlock(block.data(), out.data(), static_cast<int>(n));
    }
    const std::vector<CollectedMidiEvent> heard = vst.midiEvents();
    vst.suspend();

    LilvHost host(phrase.rate, kBlock);
    host.activate();
    host.stream(phrase.samples);
    host.deactivate();
    const std::vector<Lv2MidiEvent>& got = host.midiEvents();

    ASSERT_GT(heard.size(), 10u);
    ASSERT_EQ(got.size(), heard.size());
    int noteOns = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].position, heard[i].position());
        ASSERT_GE(got[i].bytes.size(), 2u);
        EXPECT_EQ(got[i].bytes[0], heard[i].bytes[0]);
        EXPECT_EQ(got[i].bytes[1], heard[i].bytes[1]);
        if (got[i].bytes.size() == 3) {
            EXPECT_EQ(got[i].bytes[2], heard[i].bytes[2]);
        }
        noteOns += (got[i].bytes[0] & 0xF0) == 0x90 && got[i].bytes[2] > 0 ? 1 : 0;
    }
    EXPECT_GT(noteOns, 5);
    EXPECT_FALSE(notesOf(host).empty());
    EXPECT_EQ(host.runAllocations(), 0u);
}

TEST(Lv2Plugin, ControlPortsSteerTheNotes)
{
    const Phrase& phrase = examplePhrase();
    LilvHost host(phrase.rate, kBlock);
    host.setControl("velocity", 64);
    host.setControl("cleanup", 0); // every note then has the port's velocity
    host.setControl("channel", 9);
    host.setControl("instrument", 5);
    host.activate();
    host.stream(phrase.samples);
    host.deactivate();
    const std::vector<EventNote> notes = notesOf(host);
    ASSERT_FALSE(notes.empty());
    for (const EventNote& n : notes) {
        EXPECT_EQ(n.velocity, 64);
        EXPECT_EQ(n.channel, 10);
        EXPECT_EQ(n.program, 5);
    }
    // Switching the host output off silences the MIDI port.
    LilvHost quiet(phrase.rate, kBlock);
    quiet.setControl("host_out_enabled", 0);
    quiet.activate();
    quiet.stream(phrase.samples);
    quiet.deactivate();
    EXPECT_TRUE(notesOf(quiet).empty());
}

class Lv2Recording : public ::testing::Test {
protected:
    ScratchFolder folder;
    const Phrase& phrase = examplePhrase();
};

TEST_F(Lv2Recording, WrittenOnDeactivateAsTheVstPluginWritesIt)
{
    const std::string vstFile = (folder / "vst.mid").string();
    AudioToMidiSettings settings;
    settings.pluginPath = taviPlugin();
    settings.blockSize = kBlock;
    settings.recordPath = vstFile;
    ASSERT_TRUE(convertAudioToNotes(exampleAudio(), settings).recordingWritten);

    const fs::path lv2File = folder / "lv2.mid";
    LilvHost host(phrase.rate, kBlock);
    host.setOutputFile(lv2File.string());
    host.setControl("file_out_enabled", 1);
    host.activate();
    host.stream(phrase.samples);
    EXPECT_FALSE(fs::exists(lv2File)); // still recording
    host.deactivate();
    ASSERT_TRUE(fs::exists(lv2File));

    const std::vector<ReadNote> vst = readMidiWithMido(vstFile);
    const std::vector<ReadNote> lv2 = readMidiWithMido(lv2File.string());
    ASSERT_FALSE(lv2.empty());
    ASSERT_EQ(lv2.size(), vst.size());
    for (std::size_t i = 0; i < lv2.size(); ++i) {
        EXPECT_EQ(lv2[i].key, vst[i].key);
        EXPECT_NEAR(lv2[i].onset, vst[i].onset, 1e-6);
        EXPECT_NEAR(lv2[i].offset, vst[i].offset, 1e-6);
    }
}

TEST_F(Lv2Recording, WrittenAfterThreeSecondsOfSilence)
{
    const fs::path file = folder / "take.mid";
    LilvHost host(phrase.rate, kBlock);
    host.setOutputFile(file.string());
    host.setControl("file_out_enabled", 1);
    host.activate();
    host.stream(phrase.samples, 2 * phrase.rate);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(file)); // 2 s of silence are not enough
    host.stream({}, 2 * phrase.rate);
    ASSERT_TRUE(waitForFile(file));
    EXPECT_FALSE(readMidiWithMido(file.string()).empty());
    EXPECT_EQ(host.runAllocations(), 0u);
    host.deactivate();
}

TEST_F(Lv2Recording, ParameterChangesWhileRunningAllocateNothingInRun)
{
    LilvHost host(phrase.rate, kBlock);
    host.activate();
    const std::size_t quarter = phrase.samples.size() / 4;
    const std::vector<float> part(
        phrase.samples.begin(), phrase.samples.begin() + static_cast<std::ptrdiff_t>(quarter));
    host.stream(part);
    host.setControl("velocity", 90);
    host.setControl("sensitivity", -30);
    host.setControl("eq40", 0.5f);
    host.setControl("channel", 3);
    host.setControl("file_out_enabled", 1);
    host.setOutputFile((folder / "x.mid").string());
    host.stream(part);
    host.setControl("host_out_enabled", 0);
    host.setControl("file_out_enabled", 0);
    host.stream(part);
    EXPECT_EQ(host.runAllocations(), 0u);
    host.deactivate();
}

float propertyFloat(
    const std::map<std::string, LilvHost::Property>& properties, const std::string& symbol)
{
    const LilvHost::Property& p = properties.at("urn:kelmoran:tavi#" + symbol);
    EXPECT_EQ(p.type, "http://lv2plug.in/ns/ext/atom#Float");
    float value = NAN;
    if (p.value.size() == sizeof value)
        std::memcpy(&value, p.value.data(), sizeof value);
    return value;
}

// Every user parameter away from its start value, and a file name, saved from one instance
// and restored into a new one: directly, and through a state file as a session reopens.
TEST_F(Lv2Recording, StateRestoresEveryParameterAndTheFileName)
{
    const std::string file = (folder / "session take.mid").string();
    LilvHost first(48000, kBlock);
    std::map<std::string, float> chosen;
    int n = 0;
    for (const TaviParameter& p : ParamTable) {
        // A MIDI device needs a JACK server: the device tests cover it.
        if (!p.lv2Port || p.index == kParamDevice || p.index == kParamMidiOut)
            continue;
        float value = 0.0f;
        if (p.kind == ParamKind::Toggle)
            value = userDefault(p) != 0.0f ? 0.0f : 1.0f;
        else if (p.kind == ParamKind::Integer)
            value = p.minimum + static_cast<float>(1 + n % 7);
        else
            value = p.minimum + (p.maximum - p.minimum) * static_cast<float>(1 + n % 9) / 11.0f;
        ++n;
        chosen[p.symbol] = value;
        first.setControl(p.symbol, value);
    }
    first.activate();
    first.stream(std::vector<float>(kBlock, 0.0f));
    // The host asks the file name, gets the default, sets another and is told it.
    first.askOutputFile();
    first.stream(std::vector<float>(kBlock, 0.0f));
    EXPECT_NE(first.notifiedFile().find(lv2names::kRecordingFileName), std::string::npos)
        << first.notifiedFile();
    first.setOutputFile(file);
    first.stream(std::vector<float>(kBlock * 4, 0.0f));
    EXPECT_EQ(first.notifiedFile(), file);
    const auto saved = first.pluginProperties();
    EXPECT_EQ(propertyText(saved, "urn:kelmoran:tavi#outputFile"), file);
    for (const auto& [symbol, value] : chosen)
        EXPECT_NEAR(propertyFloat(saved, symbol), value, 1e-5) << symbol;
    LilvState* state = first.snapshot();
    ASSERT_NE(state, nullptr);
    first.deactivate();

    for (const bool throughFile : { false, true }) {
        SCOPED_TRACE(throughFile ? "through a state file" : "directly");
        LilvState* restoring
            = throughFile ? first.saveAndLoad(state, (folder / "state").string()) : state;
        ASSERT_NE(restoring, nullptr);
        LilvHost second(48000, kBlock);
        second.restore(restoring);
        second.activate();
        second.stream(std::vector<float>(kBlock, 0.0f));
        for (const auto& [symbol, value] : chosen)
            EXPECT_EQ(second.control(symbol), value) << symbol;
        // What the new instance holds, as it would save it again: the same in every byte.
        EXPECT_EQ(second.notifiedFile(), file); // the host learns the restored name
        const auto restored = second.pluginProperties();
        EXPECT_EQ(propertyText(restored, "urn:kelmoran:tavi#outputFile"), file);
        ASSERT_EQ(restored.size(), saved.size());
        for (const auto& [key, property] : saved) {
            EXPECT_EQ(restored.at(key).type, property.type) << key;
            EXPECT_EQ(restored.at(key).value, property.value) << key;
        }
        second.deactivate();
        if (throughFile)
            lilv_state_free(restoring);
    }
    lilv_state_free(state);
}

// The latency output carries the look-ahead in samples at the host's rate, and the audio comes
// out delayed by exactly that many samples, bit for bit otherwise.
TEST(Lv2Plugin, TheLatencyPortTellsTheDelayOfTheAudio)
{
    const struct {
        double rate;
        float cleanup;
        float lookAheadMs;
        int latency;
    } cases[] = {
        { 44100, 1, 150, 15 * 441 },
        { 48000, 1, 250, 25 * 480 },
        { 48000, 1, 0, 0 },
        { 44100, 0, 150, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.lookAheadMs));
        LilvHost host(c.rate, kBlock);
        host.setControl("cleanup", c.cleanup);
        host.setControl("look_ahead", c.lookAheadMs);
        host.activate();
        // A block of silence: the delay fades in from the start value over it.
        std::vector<float> in(static_cast<std::size_t>(kBlock) * 40, 0.0f);
        for (std::size_t i = kBlock; i < in.size(); ++i)
            in[i] = static_cast<float>((i * 7919) % 1000) / 5000.0f - 0.1f;
        std::vector<float> out(in.size(), 0.5f);
        for (std::size_t at = 0; at < in.size(); at += kBlock)
            host.process(in.data() + at, out.data() + at, kBlock);
        EXPECT_EQ(host.control("latency"), static_cast<float>(c.latency));
        std::size_t wrong = 0;
        for (std::size_t i = kBlock; i < in.size(); ++i) {
            const std::size_t latency = static_cast<std::size_t>(c.latency);
            wrong += out[i] != (i >= latency ? in[i - latency] : 0.0f) ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0u);
        host.deactivate();
    }
}

// A state saved before the clean-up existed has no value for it: restored, the clean-up stays
// off although the host leaves the new port at its start value "on", so the old session sends
// the notes it did. Switching the port afterwards works as usual.
TEST_F(Lv2Recording, AnOldStateKeepsTheCleanupOff)
{
    LilvHost first(44100, kBlock);
    first.setControl("velocity", 90);
    first.activate();
    first.stream(std::vector<float>(kBlock, 0.0f));
    auto old = first.pluginProperties();
    first.deactivate();
    ASSERT_EQ(old.erase("urn:kelmoran:tavi#cleanup"), 1u);
    ASSERT_EQ(old.erase("urn:kelmoran:tavi#look_ahead"), 1u);

    LilvHost second(44100, kBlock);
    // The host restores the port values it saved, and the plug-in its own state.
    second.setControl("velocity", 90);
    second.restorePluginProperties(old);
    second.activate();
    second.stream(std::vector<float>(kBlock, 0.0f));
    EXPECT_EQ(second.control("cleanup"), 1.0f); // the host's port, untouched
    EXPECT_EQ(second.control("latency"), 0.0f);
    auto held = second.pluginProperties();
    EXPECT_EQ(propertyFloat(held, "cleanup"), 0.0f);
    EXPECT_EQ(propertyFloat(held, "velocity"), 90.0f); // every saved value is back
    second.setControl("cleanup", 0.0f);
    second.stream(std::vector<float>(kBlock, 0.0f));
    second.setControl("cleanup", 1.0f);
    second.stream(std::vector<float>(kBlock, 0.0f));
    EXPECT_EQ(second.control("latency"), std::round(kDefaultLookAheadMs / 10) * 441);
    second.deactivate();
}

// A state that holds no number for a parameter leaves the value in force (it must not turn the
// MIDI output off by reading as the minimum); a value out of range is held to the range.
TEST_F(Lv2Recording, RestoreIgnoresNonFiniteValuesAndHoldsOthersToTheRange)
{
    LilvHost host(48000, kBlock);
    host.activate();
    host.stream(std::vector<float>(kBlock, 0.0f));
    const auto before = host.pluginProperties();
    const auto key = [](const char* symbol) { return std::string("urn:kelmoran:tavi#") + symbol; };
    const auto withFloat = [](LilvHost::Property property, float value) {
        std::memcpy(property.value.data(), &value, sizeof value);
        return property;
    };
    for (const float noNumber : { NAN, INFINITY, -INFINITY }) {
        auto restoring = before;
        for (auto& [name, property] : restoring) {
            if (property.type == "http://lv2plug.in/ns/ext/atom#Float")
                property = withFloat(property, noNumber);
        }
        host.restorePluginProperties(restoring);
        const auto after = host.pluginProperties();
        for (const auto& [name, property] : before)
            EXPECT_EQ(after.at(name).value, property.value) << name << " " << noNumber;
    }
    const struct {
        const char* symbol;
        float given;
        float held;
    } outOfRange[] = {
        { "velocity", 500.0f, 127.0f },
        { "velocity", -3.0f, 1.0f },
        { "sensitivity", -100.0f, -40.0f },
        { "polyphony", 2.0f, 1.0f },
    };
    for (const auto& row : outOfRange) {
        auto restoring = before;
        restoring[key(row.symbol)] = withFloat(restoring.at(key(row.symbol)), row.given);
        host.restorePluginProperties(restoring);
        EXPECT_FLOAT_EQ(propertyFloat(host.pluginProperties(), row.symbol), row.held) << row.symbol;
    }
    host.deactivate();
}

} // namespace
