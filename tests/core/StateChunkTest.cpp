// The state chunk VST 2 hosts save with a session: every parameter and the recording's file
// name; a chunk that is not one is refused whole; sessions saved before it restore their
// parameters one by one.

#include "core/CTAVIguivstEx.h"
#include "core/StateChunk.h"
#include "tests/core/FakeHostFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using tavi::test::FakeHost;
using Bytes = std::vector<unsigned char>;

StateChunk exampleState()
{
    StateChunk state;
    for (std::size_t i = 0; i < state.values.size(); ++i)
        state.values[i] = ParamTable[i].defaultValue;
    state.values[kParamPolyphony] = 0.4f;
    state.values[kParamEqualizerFirst + 10] = 0.25f;
    state.values[kParamChannel] = 5.0f;
    state.values[kParamCleanup] = 0.0f;
    state.values[kParamLookAhead] = 0.48f;
    state.fileName = "/tmp/tavi session take.mid";
    state.editorScale = 1.5f;
    return state;
}

void putU32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

void putFloat(Bytes& bytes, std::size_t at, float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    putU32(bytes, at, bits);
}

constexpr std::size_t kNameLengthAt = 12 + 4 * kNumParams;

TEST(StateChunk, HoldsEveryValueTheNameAndTheEditorScaleInTheDocumentedLayout)
{
    const StateChunk state = exampleState();
    const Bytes bytes = writeStateChunk(state);
    ASSERT_EQ(bytes.size(), kNameLengthAt + 4 + state.fileName.size() + 4);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "TAVS");
    EXPECT_EQ(bytes[4], 2); // version 2, little-endian
    EXPECT_EQ(bytes[8], kNumParams);
    EXPECT_EQ(bytes[kNameLengthAt], state.fileName.size());
    float scale = 0.0f;
    std::memcpy(&scale, bytes.data() + bytes.size() - 4, 4);
    EXPECT_EQ(scale, 1.5f);
    const std::optional<StateChunk> read = readStateChunk(bytes.data(), bytes.size());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->values, state.values);
    EXPECT_EQ(read->fileName, state.fileName);
    EXPECT_EQ(read->editorScale, 1.5f);
}

// A chunk as the plug-in wrote it before its editor could be resized: version 1, no scale.
Bytes versionOneChunk(const StateChunk& state)
{
    Bytes bytes = writeStateChunk(state);
    bytes.resize(bytes.size() - 4);
    putU32(bytes, 4, 1);
    return bytes;
}

TEST(StateChunk, AVersionOneChunkReadsWithNoScaleChosen)
{
    const StateChunk state = exampleState();
    const Bytes bytes = versionOneChunk(state);
    const std::optional<StateChunk> read = readStateChunk(bytes.data(), bytes.size());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->values, state.values);
    EXPECT_EQ(read->fileName, state.fileName);
    EXPECT_EQ(read->editorScale, 0.0f);
    // A version 1 chunk with the scale of version 2 after its name has a byte too many.
    Bytes longer = writeStateChunk(state);
    putU32(longer, 4, 1);
    EXPECT_FALSE(readStateChunk(longer.data(), longer.size()));
}

TEST(StateChunk, AnythingElseIsRefusedWhole)
{
    const Bytes good = writeStateChunk(exampleState());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        std::function<void(Bytes&)> spoil;
    } cases[] = {
        { "empty", [](Bytes& b) { b.clear(); } },
        { "header cut short", [](Bytes& b) { b.resize(11); } },
        { "wrong magic", [](Bytes& b) { b[0] = 'X'; } },
        { "another plug-in's chunk", [](Bytes& b) { std::memcpy(b.data(), "CcnK", 4); } },
        { "version 0", [](Bytes& b) { putU32(b, 4, 0); } },
        { "version 3", [](Bytes& b) { putU32(b, 4, 3); } },
        { "cut inside the scale", [](Bytes& b) { b.resize(b.size() - 2); } },
        { "scale too small", [](Bytes& b) { putFloat(b, b.size() - 4, 0.25f); } },
        { "scale too large", [](Bytes& b) { putFloat(b, b.size() - 4, 9.0f); } },
        { "scale not a number", [nan](Bytes& b) { putFloat(b, b.size() - 4, nan); } },
        { "negative scale", [](Bytes& b) { putFloat(b, b.size() - 4, -2.0f); } },
        { "93 parameters", [](Bytes& b) { putU32(b, 8, 93); } },
        { "absurd parameter count", [](Bytes& b) { putU32(b, 8, 0xFFFFFFFFu); } },
        { "cut inside the values", [](Bytes& b) { b.resize(12 + 4 * 50); } },
        { "cut before the name's length", [](Bytes& b) { b.resize(kNameLengthAt + 2); } },
        { "cut inside the name", [](Bytes& b) { b.pop_back(); } },
        { "a byte left over", [](Bytes& b) { b.push_back('x'); } },
        { "name length 0", [](Bytes& b) { putU32(b, kNameLengthAt, 0); } },
        { "name length 512", [](Bytes& b) { putU32(b, kNameLengthAt, 512); } },
        { "absurd name length", [](Bytes& b) { putU32(b, kNameLengthAt, 0xFFFFFFF0u); } },
        { "zero byte in the name", [](Bytes& b) { b[kNameLengthAt + 6] = '\0'; } },
        { "name length that takes the scale",
            [](Bytes& b) {
                putU32(b, kNameLengthAt, static_cast<std::uint32_t>(b.size() - kNameLengthAt - 4));
            } },
        { "NaN value", [nan](Bytes& b) { putFloat(b, 12 + 4 * kParamSensitivity, nan); } },
        { "infinite value", [inf](Bytes& b) { putFloat(b, 12 + 4 * kParamLookAhead, inf); } },
        { "minus infinity", [inf](Bytes& b) { putFloat(b, 12, -inf); } },
    };
    for (const auto& c : cases) {
        Bytes bytes = good;
        c.spoil(bytes);
        std::string why;
        EXPECT_FALSE(readStateChunk(bytes.data(), bytes.size(), &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
    EXPECT_FALSE(readStateChunk(nullptr, good.size()));
}

// The finished effect as a host holds it, created as the entry function creates it.
struct Effect {
    Effect()
        : object(new CTAVIguivstEx(FakeHost::callback))
        , record(object->getAeffect())
    {
    }
    ~Effect() { record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f); }
    Bytes chunk() const
    {
        void* data = nullptr;
        const VstIntPtr size = record->dispatcher(record, effGetChunk, 0, 0, &data, 0.0f);
        const auto* bytes = static_cast<const unsigned char*>(data);
        return size > 0 && bytes ? Bytes(bytes, bytes + size) : Bytes();
    }
    VstIntPtr setChunk(Bytes bytes, VstInt32 isPreset = 0)
    {
        return record->dispatcher(record, effSetChunk, isPreset,
            static_cast<VstIntPtr>(bytes.size()), bytes.data(), 0.0f);
    }
    std::vector<float> values() const
    {
        std::vector<float> all;
        for (VstInt32 i = 0; i < kNumParams; ++i)
            all.push_back(record->getParameter(record, i));
        return all;
    }
    std::string fileName() const { return object->copyOutputFileName(); }
    bool chooseFile(std::string name)
    {
        return record->dispatcher(
                   record, effVendorSpecific, CTAVIguivst::kVendorSetOutputFile, 0, name.data(), 0.0f)
            == 1;
    }

    CTAVIguivstEx* object;
    AEffect* record;
};

TEST(StateChunk, ASessionReopensWithItsParametersAndTheChosenFile)
{
    FakeHost host;
    Effect saved;
    EXPECT_TRUE(saved.record->flags & effFlagsProgramChunks);
    ASSERT_TRUE(saved.chooseFile("/tmp/tavi-chosen-take.mid"));
    saved.object->setEditorScale(2.5f);
    const StateChunk state = exampleState();
    for (VstInt32 i = 0; i < kNumParams; ++i)
        if (i != kParamFileOut && i != kParamMidiOut) // no file or device in a unit test
            saved.record->setParameter(saved.record, i, state.values[static_cast<std::size_t>(i)]);
    const Bytes chunk = saved.chunk();
    ASSERT_FALSE(chunk.empty());

    for (VstInt32 isPreset : { 0, 1 }) {
        Effect reopened;
        EXPECT_NE(reopened.values(), saved.values());
        EXPECT_EQ(reopened.setChunk(chunk, isPreset), 1);
        EXPECT_EQ(reopened.values(), saved.values());
        EXPECT_EQ(reopened.fileName(), "/tmp/tavi-chosen-take.mid");
        EXPECT_EQ(reopened.object->getEditorScale(), 2.5f);
        // The clean-up's setting reached the latency the host reads.
        EXPECT_EQ(reopened.record->initialDelay, 0);
        EXPECT_EQ(reopened.chunk(), chunk);
    }
}

TEST(StateChunk, AMalformedChunkChangesNothing)
{
    FakeHost host;
    Effect effect;
    ASSERT_TRUE(effect.chooseFile("/tmp/tavi-kept.mid"));
    effect.record->setParameter(effect.record, kParamVelocity, 0.5f);
    const std::vector<float> before = effect.values();
    const VstInt32 delay = effect.record->initialDelay;

    StateChunk other = exampleState();
    other.fileName = "/tmp/tavi-other.mid";
    Bytes wrongVersion = writeStateChunk(other);
    putU32(wrongVersion, 4, 3);
    Bytes withNaN = writeStateChunk(other);
    putFloat(withNaN, 12 + 4 * kParamLookAhead, std::nanf(""));
    Bytes truncated = writeStateChunk(other);
    truncated.pop_back();
    Bytes oldParameters(93 * sizeof(float)); // a bare array of values: not a chunk of ours
    for (const Bytes& bytes : { wrongVersion, withNaN, truncated, oldParameters, Bytes() }) {
        EXPECT_EQ(effect.setChunk(bytes), 0);
        EXPECT_EQ(effect.values(), before);
        EXPECT_EQ(effect.fileName(), "/tmp/tavi-kept.mid");
        EXPECT_EQ(effect.record->initialDelay, delay);
    }
    // A negative size and no data at all.
    Bytes good = writeStateChunk(other);
    EXPECT_EQ(effect.record->dispatcher(effect.record, effSetChunk, 0, -1, good.data(), 0.0f), 0);
    EXPECT_EQ(effect.record->dispatcher(effect.record, effSetChunk, 0, 10, nullptr, 0.0f), 0);
    EXPECT_EQ(effect.values(), before);
}

TEST(StateChunk, ASessionOfTheFirstChunkVersionReopensWithTheEditorsOwnScale)
{
    FakeHost host;
    Effect effect;
    effect.object->setEditorScale(2.0f);
    StateChunk old = exampleState();
    old.fileName = "/tmp/tavi-old-take.mid";
    EXPECT_EQ(effect.setChunk(versionOneChunk(old)), 1);
    EXPECT_EQ(effect.fileName(), "/tmp/tavi-old-take.mid");
    EXPECT_EQ(effect.values()[kParamPolyphony], 0.4f);
    EXPECT_EQ(effect.object->getEditorScale(), 0.0f); // none chosen in that session
}

TEST(StateChunk, ASessionSavedBeforeTheChunkRestoresItsParameters)
{
    // Such a session holds the values of parameters 0 to 92 (or 96) and no chunk: hosts set
    // them one by one, as they saved them.
    FakeHost host;
    Effect effect;
    const std::string defaultName = effect.fileName();
    std::vector<float> saved(93);
    for (std::size_t i = 0; i < saved.size(); ++i)
        saved[i] = ParamTable[i].defaultValue;
    saved[kParamSensitivity] = 0.5f;
    saved[kParamEqualizerFirst] = 0.75f;
    saved[kParamInstrument] = 0.2f;
    for (std::size_t i = 0; i < saved.size(); ++i)
        effect.record->setParameter(effect.record, static_cast<VstInt32>(i), saved[i]);
    const std::vector<float> values = effect.values();
    for (std::size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ(values[i], saved[i]) << i;
    // Clean-up and look-ahead start as for a new instance; the file name is the default.
    EXPECT_EQ(values[kParamCleanup], 1.0f);
    EXPECT_EQ(values[kParamLookAhead], 1.0f);
    EXPECT_EQ(effect.fileName(), defaultName);
}

} // namespace
