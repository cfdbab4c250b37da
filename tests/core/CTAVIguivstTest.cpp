#include "core/CTAVIguivst.h"

#include "core/CTAVIguivstEx.h"
#include "platform/ShowMessage.h"
#include "routing/TNoteOut.h"
#include "routing/TRTRecording.h"
#include "routing/TRecordingWriter.h"
#include "tests/core/FakeHostFixture.h"
#include "tests/routing/RecordingFileFixture.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/QuietHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using tavi::test::FakeHost;
using tavi::test::readMidiWithMido;
using tavi::test::TReadMidi;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 44100;

double keyFrequency(int key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// Audio for the tests: sine tones of MIDI keys and digital silence.
struct Audio {
    std::vector<float> samples;

    Audio& tone(int key, double seconds)
    {
        const std::size_t n = std::size_t(seconds * kRate);
        const double step = 2 * kPi * keyFrequency(key) / kRate;
        for (std::size_t i = 0; i < n; ++i)
            samples.push_back(float(0.5 * std::sin(step * double(i))));
        return *this;
    }
    Audio& silence(double seconds) { return silenceSamples(std::size_t(seconds * kRate)); }
    Audio& silenceSamples(std::size_t n)
    {
        samples.insert(samples.end(), n, 0.0f);
        return *this;
    }
};

// The finished effect created as the entry function creates it, driven through its record by
// a fake host at 44.1 kHz, with the messages it shows captured.
class FinishedEffect : public ::testing::Test {
protected:
    FinishedEffect()
    {
        host.sampleRate = kRate;
        previousHandler
            = setMessageHandler([this](const std::string& message, const std::string& title) {
                  messages.emplace_back(title, message);
              });
        effect = new CTAVIguivstEx(FakeHost::callback);
        record = effect->getAeffect();
        dir = fs::temp_directory_path() / ("tavi-effect-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = (dir / "take.mid").string();
    }
    ~FinishedEffect() override
    {
        if (record)
            closeEffect();
        setMessageHandler(previousHandler);
        fs::remove_all(dir);
    }

    VstIntPtr dispatch(
        VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr)
    {
        return record->dispatcher(record, opcode, index, value, ptr, 0.0f);
    }
    std::string text(VstInt32 opcode, VstInt32 index)
    {
        char buffer[256];
        std::memset(buffer, 0, sizeof buffer);
        std::strcpy(buffer, "untouched");
        dispatch(opcode, index, 0, buffer);
        return buffer;
    }
    void setParameter(VstInt32 index, float value) { record->setParameter(record, index, value); }
    float getParameter(VstInt32 index) { return record->getParameter(record, index); }
    bool recordTo(const std::string& path)
    {
        return dispatch(effVendorSpecific, CTAVIguivst::kVendorSetOutputFile, 0,
                   const_cast<char*>(path.c_str()))
            == 1;
    }
    void start()
    {
        dispatch(effOpen);
        dispatch(effMainsChanged, 0, 1);
    }
    // Allocates nothing itself, so that allocation counts around it are the plug-in's.
    void stream(const Audio& audio, int block = 512)
    {
        std::vector<float>& out = outBuffer;
        for (std::size_t at = 0; at < audio.samples.size(); at += std::size_t(block)) {
            const int n = int(std::min<std::size_t>(std::size_t(block), audio.samples.size() - at));
            float* in[1] = { const_cast<float*>(audio.samples.data() + at) };
            float* outs[2] = { out.data(), out.data() };
            record->processReplacing(record, in, outs, n);
        }
    }
    void suspend() { dispatch(effMainsChanged, 0, 0); }
    void closeEffect()
    {
        dispatch(effClose);
        record = nullptr;
        effect = nullptr;
    }
    // Keys of the notes in order of start, each key once.
    static std::vector<int> keysInOrder(const TReadMidi& midi)
    {
        std::vector<int> keys;
        for (const auto& note : midi.notes)
            if (std::find(keys.begin(), keys.end(), note.key) == keys.end())
                keys.push_back(note.key);
        return keys;
    }

    FakeHost host;
    std::vector<float> outBuffer = std::vector<float>(4096);
    CTAVIguivstEx* effect = nullptr;
    AEffect* record = nullptr;
    std::vector<std::pair<std::string, std::string>> messages; // title, explanation
    MessageHandler previousHandler;
    fs::path dir;
    std::string file;
};

TEST_F(FinishedEffect, HostSeesTheWholeTableWithNamesAndDisplays)
{
    EXPECT_EQ(record->numParams, 97);
    EXPECT_EQ(text(effGetParamName, 3), "Equalizer channel 1");
    EXPECT_EQ(text(effGetParamName, 86), "Equalizer channel 84");
    EXPECT_EQ(text(effGetParamLabel, 44), "Equalizer channel 42");
    const char* const names[] = { "MIDI Instrument", "MIDI Out Device", "MIDI Out Enabled",
        "MIDI Channel", "Output to Host Enabled", "Active Page" };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(text(effGetParamName, 87 + i), names[i]);
        EXPECT_EQ(text(effGetParamLabel, 87 + i), names[i]);
    }
    const char* const appended[] = { "File Name Chosen", "File Out Enabled", "Clean-up",
        "Look-ahead" };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(text(effGetParamName, 93 + i), appended[i]);
        EXPECT_EQ(text(effGetParamLabel, 93 + i), appended[i]);
    }
    // Past the table the host's text is left as it was.
    EXPECT_EQ(text(effGetParamName, 97), "untouched");
    EXPECT_EQ(text(effGetParamName, 0), "Polyphony");
    EXPECT_EQ(text(effGetParamDisplay, 1), "-35 dB");
    for (int i = 3; i <= 86; ++i)
        EXPECT_EQ(text(effGetParamDisplay, i), "1.000000") << i;
    const float starts[] = { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f };
    for (int i = 87; i <= 94; ++i) {
        EXPECT_EQ(getParameter(i), starts[i - 87]) << i;
        EXPECT_EQ(text(effGetParamDisplay, i), starts[i - 87] ? "1.000000" : "0.000000") << i;
    }
    setParameter(10, 0.5f);
    EXPECT_EQ(getParameter(10), 0.5f);
    EXPECT_EQ(text(effGetParamDisplay, 10), "0.500000");
    setParameter(92, 12.0f);
    EXPECT_EQ(text(effGetParamDisplay, 92), "12.00000");
    EXPECT_EQ(getParameter(95), 1.0f);
    EXPECT_EQ(text(effGetParamDisplay, 95), "1.000000");
    EXPECT_FLOAT_EQ(getParameter(96), 1.0f);
    EXPECT_EQ(text(effGetParamDisplay, 96), "250 ms");
}

// What the effect guarantees about parameter texts, whatever buffer the host passes: the text
// and its terminator are written, and not one byte past them (no zero-filling to a fixed
// length). The exact-size heap buffer below is what the address sanitizer watches; the guard
// bytes after a larger buffer are what every build checks.
//
// VST 2 sizes these buffers at kVstMaxParamStrLen + 1 = 9 bytes. A new effect's displays fit
// that, and so do names and labels of up to 8 characters ("Velocity"). Longer names and labels
// ("Polyphony", "Equalizer channel 12", "Output to Host Enabled") are written whole, as every
// host shows them today: they need their length + 1 bytes, at most kVstParamTextCopyLen.
// Hosts pass that much or more (Ardour 64); a host that passed exactly 9 bytes for such a text
// would get more than it holds.
TEST_F(FinishedEffect, ParameterTextsWriteNothingPastTheirTerminator)
{
    constexpr std::size_t kNominal = kVstMaxParamStrLen + 1;
    for (VstInt32 opcode : { effGetParamName, effGetParamLabel, effGetParamDisplay }) {
        for (VstInt32 index = 0; index < kNumParams; ++index) {
            const std::string expected = text(opcode, index);
            const std::size_t limit = opcode == effGetParamDisplay
                ? kVstMaxParamStrLen
                : static_cast<std::size_t>(kVstParamTextCopyLen) - 1;
            EXPECT_LE(expected.size(), limit) << opcode << " " << index << " " << expected;
            const std::size_t size = std::max(expected.size() + 1, kNominal);
            auto exact = std::make_unique<char[]>(size);
            dispatch(opcode, index, 0, exact.get());
            EXPECT_EQ(std::string(exact.get()), expected) << opcode << " " << index;

            std::string guarded(size + 32, 'x');
            dispatch(opcode, index, 0, guarded.data());
            EXPECT_EQ(guarded.find('\0'), expected.size()) << opcode << " " << index;
            EXPECT_EQ(guarded.find_first_not_of('x', expected.size() + 1), std::string::npos)
                << opcode << " " << index;
        }
    }
    // A name of exactly 8 characters fills the nominal buffer to its last byte.
    auto nominal = std::make_unique<char[]>(kNominal);
    dispatch(effGetParamName, kParamVelocity, 0, nominal.get());
    EXPECT_STREQ(nominal.get(), "Velocity");
}

TEST(Float2String, EightCharactersOrHuge)
{
    const std::pair<float, const char*> cases[] = {
        { 1.0f, "1.000000" },
        { 0.5f, "0.500000" },
        { 12.0f, "12.00000" },
        { 0.0f, "0.000000" },
        { -1.0f, "-1.00000" },
        { 0.7f, "0.699999" }, // decimals are cut, not rounded
        { 12345678.0f, "12345678." },
        { -9999999.0f, "-9999999." },
        { 99999999.0f, "Huge!" }, // as a float it is 100000000
        { 1e9f, "Huge!" },
        { -1e7f, "Huge!" },
        { NAN, "Huge!" },
    };
    for (const auto& [value, expected] : cases) {
        char text[32];
        CTAVIguivst::float2string(value, text, sizeof text);
        EXPECT_STREQ(text, expected) << value;
    }
}

TEST_F(FinishedEffect, DefaultFileIsInTheDocumentsFolder)
{
    const std::string name = effect->getOutputFileName();
    EXPECT_EQ(name.substr(name.size() - 17), "/TAVI_VST_out.mid");
    EXPECT_TRUE(recordTo(file));
    EXPECT_EQ(std::string(effect->getOutputFileName()), file);
    EXPECT_EQ(dispatch(effVendorSpecific, CTAVIguivst::kVendorSetOutputFile, 0, nullptr), 0);
    std::string tooLong(600, 'a');
    EXPECT_FALSE(recordTo(tooLong));
    EXPECT_FALSE(recordTo(""));
    EXPECT_EQ(std::string(effect->getOutputFileName()), file);
    EXPECT_EQ(dispatch(effVendorSpecific, 12345, 0, nullptr), 0);
}

TEST_F(FinishedEffect, SuspendWritesTheMelodyItHeard)
{
    ASSERT_TRUE(recordTo(file));
    setParameter(CTAVIguivst::kParamFileOut, 1.0f);
    EXPECT_EQ(getParameter(CTAVIguivst::kParamFileOut), 1.0f);
    start();
    stream(Audio().silence(0.1).tone(69, 0.5).tone(72, 0.5).tone(76, 0.5).silence(0.2));
    EXPECT_FALSE(fs::exists(file));
    suspend();
    TReadMidi midi = readMidiWithMido(file);
    ASSERT_TRUE(midi.ok) << midi.error;
    EXPECT_EQ(keysInOrder(midi), (std::vector<int> { 69, 72, 76 }));
    ASSERT_FALSE(midi.notes.empty());
    EXPECT_NEAR(midi.notes.front().start, 0.1, 0.06);
    EXPECT_EQ(midi.copyright, std::vector<std::string> { "Created with TAVI VST plugin" });
    EXPECT_TRUE(messages.empty());
}

TEST_F(FinishedEffect, DigitalSilenceKeepsItsLengthInTheRecording)
{
    // Two phrases, with and without two seconds of digital silence between them. The phrase
    // lengths are odd, so that the silence starts in the middle of a frame. The detector dates
    // the two notes with different errors; the silence must add exactly its length.
    ASSERT_TRUE(recordTo(file));
    // The detector's own dates; the live clean-up dates a note that starts with the sound
    // after a silence at the silence's end.
    setParameter(kParamCleanup, 0.0f);
    start();
    auto distance = [&](double gap, int block) {
        setParameter(CTAVIguivst::kParamFileOut, 1.0f);
        stream(Audio().tone(69, 0.5037).silence(gap).tone(72, 0.5).silence(0.1), block);
        setParameter(CTAVIguivst::kParamFileOut, 0.0f);
        TReadMidi midi = readMidiWithMido(file);
        EXPECT_EQ(keysInOrder(midi), (std::vector<int> { 69, 72 }));
        double first = -1, second = -1;
        for (const auto& note : midi.notes) {
            if (note.key == 69 && first < 0)
                first = note.start;
            if (note.key == 72 && second < 0)
                second = note.start;
        }
        return second - first;
    };
    const double together = distance(0.0, 300);
    EXPECT_NEAR(together, 0.5037, 0.05);
    EXPECT_NEAR(distance(2.0, 300) - together, 2.0, 0.009); // MIDI ticks are 1/240 s
    EXPECT_NEAR(distance(2.0, 512) - together, 2.0, 0.009);
}

TEST_F(FinishedEffect, ThreeWholeSecondsOfSilenceCloseTheOutputsOnce)
{
    closeEffect();
    effect = new CTAVIguivstEx(quietHost);
    record = effect->getAeffect();
    ASSERT_TRUE(recordTo(file));
    setParameter(CTAVIguivst::kParamFileOut, 1.0f);
    start();
    stream(Audio().tone(69, 0.5));
    EXPECT_FALSE(effect->areOutputsClosed());
    stream(Audio().silenceSamples(132299), 441); // 299 blocks and one of 440
    EXPECT_FALSE(effect->areOutputsClosed());
    EXPECT_EQ(effect->getRecordingWriter().FilesWritten(), 0);
    const Audio last = Audio().silenceSamples(1);
    {
        tavi::test::AllocationCounter counter;
        stream(last, 1); // 132300: three whole seconds
        EXPECT_EQ(counter.count(), 0u); // the audio thread only hands the recording over
    }
    EXPECT_TRUE(effect->areOutputsClosed());
    stream(Audio().silence(5.0));
    effect->getRecordingWriter().Wait();
    EXPECT_EQ(effect->getRecordingWriter().FilesWritten(), 1);
    EXPECT_EQ(keysInOrder(readMidiWithMido(file)), std::vector<int> { 69 });

    // Sound reopens the outputs; the next silence writes the next recording.
    stream(Audio().tone(72, 0.5).silence(3.1));
    effect->getRecordingWriter().Wait();
    EXPECT_EQ(effect->getRecordingWriter().FilesWritten(), 2);
    TReadMidi midi = readMidiWithMido(file);
    EXPECT_EQ(keysInOrder(midi), std::vector<int> { 72 });
    ASSERT_FALSE(midi.notes.empty());
    EXPECT_LT(midi.notes.front().start, 0.1); // the new recording starts where it reopened
}

TEST_F(FinishedEffect, SwitchingAnEmptyRecordingOffWritesNothing)
{
    ASSERT_TRUE(recordTo(file));
    setParameter(CTAVIguivst::kParamFileOut, 1.0f);
    start();
    stream(Audio().silence(0.5));
    setParameter(CTAVIguivst::kParamFileOut, 0.0f);
    EXPECT_EQ(getParameter(CTAVIguivst::kParamFileOut), 0.0f);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(messages.empty());
}

TEST_F(FinishedEffect, AFileNameInAFolderThatDoesNotExistIsRefused)
{
    EXPECT_FALSE(recordTo((dir / "no-such-folder" / "take.mid").string()));
    EXPECT_FALSE(recordTo((dir / "take.mid" / "inside-a-file.mid").string()));
    ASSERT_TRUE(recordTo(file));
    EXPECT_TRUE(recordTo("bare-name.mid")); // the current folder
}

// A write that fails when the file output is switched off, when the host suspends the effect
// or when it closes it is told with the system's reason, and the take is kept for the next
// write (while the instance lives).
TEST_F(FinishedEffect, AFailedWriteIsToldWithItsReasonAndKeepsTheRecording)
{
    const fs::path gone = dir / "gone";
    const std::string unwritable = (gone / "take.mid").string();
    enum class Trigger { SwitchOff, Suspend, Close }; // Close last: the effect is gone after it
    for (const Trigger trigger : { Trigger::SwitchOff, Trigger::Suspend, Trigger::Close }) {
        SCOPED_TRACE(static_cast<int>(trigger));
        messages.clear();
        // The folder goes after the name was taken, as a removed drive or folder does.
        fs::create_directories(gone);
        ASSERT_TRUE(recordTo(unwritable));
        fs::remove_all(gone);
        setParameter(CTAVIguivst::kParamFileOut, 1.0f);
        start();
        stream(Audio().tone(69, 0.5).silence(0.1));
        if (trigger == Trigger::SwitchOff)
            setParameter(CTAVIguivst::kParamFileOut, 0.0f);
        else if (trigger == Trigger::Suspend)
            suspend();
        else
            closeEffect();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].first, "Error");
        EXPECT_NE(messages[0].second.find("Error writing file \"" + unwritable + "\"."),
            std::string::npos)
            << messages[0].second;
        EXPECT_NE(messages[0].second.find("No such file or directory"), std::string::npos)
            << messages[0].second;
        if (trigger == Trigger::Close)
            continue;
        EXPECT_FALSE(effect->getRecording().GetRecordedArray().empty());

        // The next write takes the kept recording with the new one.
        ASSERT_TRUE(recordTo(file));
        setParameter(CTAVIguivst::kParamFileOut, 1.0f);
        start();
        stream(Audio().tone(72, 0.5).silence(0.1));
        setParameter(CTAVIguivst::kParamFileOut, 0.0f);
        EXPECT_EQ(messages.size(), 1u);
        EXPECT_EQ(keysInOrder(readMidiWithMido(file)), (std::vector<int> { 69, 72 }));
        fs::remove(file);
        suspend();
    }
}

TEST_F(FinishedEffect, GoodOldFileSurvivesAFailedWrite)
{
    ASSERT_TRUE(recordTo(file));
    setParameter(CTAVIguivst::kParamFileOut, 1.0f);
    start();
    stream(Audio().tone(69, 0.5).silence(0.1));
    setParameter(CTAVIguivst::kParamFileOut, 0.0f);
    std::ifstream oldIn(file, std::ios::binary);
    std::stringstream old;
    old << oldIn.rdbuf();
    ASSERT_GT(old.str().size(), 40u);

    setParameter(CTAVIguivst::kParamFileOut, 1.0f);
    stream(Audio().tone(72, 0.5).tone(76, 0.5).silence(0.1));
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 40; // writes beyond 40 bytes fail, even for root
    ::setrlimit(RLIMIT_FSIZE, &small);
    setParameter(CTAVIguivst::kParamFileOut, 0.0f);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);

    ASSERT_EQ(messages.size(), 1u);
    std::ifstream newIn(file, std::ios::binary);
    std::stringstream now;
    now << newIn.rdbuf();
    EXPECT_EQ(now.str(), old.str());
    EXPECT_FALSE(effect->getRecording().GetRecordedArray().empty());
}

TEST_F(FinishedEffect, DestructionWritesAPendingRecording)
{
    ASSERT_TRUE(recordTo(file));
    setParameter(CTAVIguivst::kParamFileOut, 1.0f);
    start();
    stream(Audio().tone(69, 0.5).tone(71, 0.5));
    closeEffect(); // no suspend first
    EXPECT_EQ(keysInOrder(readMidiWithMido(file)), (std::vector<int> { 69, 71 }));
}

TEST_F(FinishedEffect, DeviceOutputWithoutADeviceLayerShowsTheErrorAndStaysOff)
{
    // A JACK server name that nobody runs: the device layer finds no server.
    ::setenv("JACK_DEFAULT_SERVER", ("tavi-none-" + std::to_string(::getpid())).c_str(), 1);
    setParameter(CTAVIguivst::kParamDevice, 3.0f); // off: stored only
    EXPECT_EQ(getParameter(CTAVIguivst::kParamDevice), 3.0f);
    EXPECT_TRUE(messages.empty());
    setParameter(CTAVIguivst::kParamMidiOut, 1.0f);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(
        messages[0].first, "Error opening MIDI device. It might be already open by the host.");
    EXPECT_EQ(messages[0].second, "Communication with MIDIServer failed.");
    EXPECT_EQ(getParameter(CTAVIguivst::kParamMidiOut), 0.0f);
    setParameter(CTAVIguivst::kParamMidiOut, 0.0f); // already off: nothing
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(FinishedEffect, OutputSettingsReachTheRecording)
{
    ASSERT_TRUE(recordTo(file));
    setParameter(CTAVIguivst::kParamChannel, 2.0f); // MIDI channel 3
    setParameter(CTAVIguivst::kParamInstrument, 0.5f); // program 63
    setParameter(CTAVIguivst::kParamFileOut, 1.0f);
    start();
    stream(Audio().tone(69, 0.5).silence(0.1));
    suspend();
    TReadMidi midi = readMidiWithMido(file);
    ASSERT_FALSE(midi.notes.empty());
    EXPECT_EQ(midi.notes[0].channel, 2);
    EXPECT_EQ(getParameter(CTAVIguivst::kParamChannel), 2.0f);
    EXPECT_EQ(getParameter(CTAVIguivst::kParamInstrument), 0.5f);

    // Values no host should send change nothing harmful.
    setParameter(CTAVIguivst::kParamInstrument, NAN);
    setParameter(CTAVIguivst::kParamChannel, 1e30f);
    setParameter(CTAVIguivst::kParamChannel, -INFINITY);
    setParameter(CTAVIguivst::kParamDevice, NAN);
    setParameter(CTAVIguivst::kParamChannel, 2.0f);

    setParameter(CTAVIguivst::kParamHostOut, 0.0f);
    EXPECT_EQ(getParameter(CTAVIguivst::kParamHostOut), 0.0f);
    setParameter(CTAVIguivst::kParamHostOut, 1.0f);
    EXPECT_EQ(getParameter(CTAVIguivst::kParamHostOut), 1.0f);
}

// A host that answers an automation call by setting the parameter again, as hosts echo
// automation back to the plug-in.
AEffect* echoRecord = nullptr;
int echoes = 0;
VstIntPtr echoingHost(
    AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (opcode == audioMasterAutomate && echoRecord) {
        ++echoes;
        echoRecord->setParameter(echoRecord, index, 0.25f); // would overwrite the value
        return 0;
    }
    return FakeHost::callback(effect, opcode, index, value, ptr, opt);
}

TEST_F(FinishedEffect, EditorChangesReachTheHostWithoutEcho)
{
    CTAVIguivstEx* echoed = new CTAVIguivstEx(echoingHost);
    echoRecord = echoed->getAeffect();
    echoed->chgParameter(50, 0.75f);
    echoed->chgParameter(CTAVIguivst::kParamActivePage, 3.0f);
    EXPECT_EQ(echoes, 2);
    EXPECT_EQ(echoed->getParameter(50), 0.75f);
    EXPECT_EQ(echoed->getParameter(CTAVIguivst::kParamActivePage), 3.0f);
    echoed->setParameter(50, 0.25f); // outside the editor's change the host's value counts
    EXPECT_EQ(echoed->getParameter(50), 0.25f);
    echoRecord->dispatcher(echoRecord, effClose, 0, 0, nullptr, 0.0f);
    echoRecord = nullptr;
}

// A device layer stand-in: devices below 10 open, others fail with the layer's text.
class TFakeDeviceOut : public TmtNoteOut {
public:
    void NoteOn(int) noexcept override { }
    void NoteOff(int) noexcept override { }
};

class DeviceEffect : public CTAVIguivstEx {
public:
    using CTAVIguivstEx::CTAVIguivstEx;
    std::vector<unsigned> opened;

protected:
    TNoteOut* createDeviceOutput(unsigned device) override
    {
        if (device >= 10)
            throw std::runtime_error("Invalid endpoint.");
        opened.push_back(device);
        return new TFakeDeviceOut;
    }
};

TEST_F(FinishedEffect, DeviceChangeFallsBackToThePreviousDevice)
{
    DeviceEffect* devices = new DeviceEffect(FakeHost::callback);
    devices->setParameter(CTAVIguivst::kParamDevice, 2.0f);
    devices->setParameter(CTAVIguivst::kParamMidiOut, 1.0f);
    EXPECT_EQ(devices->getParameter(CTAVIguivst::kParamMidiOut), 1.0f);
    devices->setParameter(CTAVIguivst::kParamDevice, 4.7f);
    EXPECT_EQ(devices->getParameter(CTAVIguivst::kParamDevice), 4.7f);
    devices->setParameter(CTAVIguivst::kParamDevice, 12.0f); // fails: back to 4.7
    EXPECT_EQ(devices->getParameter(CTAVIguivst::kParamDevice), 4.7f);
    EXPECT_EQ(devices->getParameter(CTAVIguivst::kParamMidiOut), 1.0f);
    EXPECT_EQ(devices->opened, (std::vector<unsigned> { 2, 4, 4 }));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].second, "Invalid endpoint.");
    devices->setParameter(CTAVIguivst::kParamMidiOut, 0.0f);
    EXPECT_EQ(devices->getParameter(CTAVIguivst::kParamMidiOut), 0.0f);
    AEffect* r = devices->getAeffect();
    r->dispatcher(r, effClose, 0, 0, nullptr, 0.0f);
}

} // namespace
