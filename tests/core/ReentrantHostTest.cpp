// Hosts that call back into the effect from inside their callback: the effect is safe to
// dispatch to from the moment its record is handed out, and asks the host nothing while it is
// being built.

#include "core/AudioEffectX.h"
#include "core/CTAVIguivstEx.h"
#include "tests/core/EventHostFixture.h"
#include "tests/core/ReentrantHostFixture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using tavi::test::ReentrantHost;
using tavi::test::sineTone;
using Entry = AEffect* (*)(audioMasterCallback);

const std::string pluginPath
    = std::string(TAVI_BINARY_DIR) + "/TAVI.vst/Contents/x86_64-linux/TAVI.so";

// An effect that asks the host during construction, before its members are built, as the
// effect once did: a host that calls back with effSetSampleRate would reach setSampleRate on
// a member that does not exist yet.
class AsksWhileBuilt : public AudioEffectX {
public:
    explicit AsksWhileBuilt(audioMasterCallback host)
        : AudioEffectX(host, 1, 1)
        , asked(updateSampleRate())
        , rateText(std::make_unique<std::string>("built"))
    {
    }
    void setSampleRate(float rate) override
    {
        AudioEffectX::setSampleRate(rate);
        *rateText = std::to_string(static_cast<int>(rate));
    }
    float asked;
    std::unique_ptr<std::string> rateText;
};

TEST(ReentrantHost, TheRecordAnswersNothingUntilItIsHandedOut)
{
    ReentrantHost host(ReentrantHost::Kind::Scanner);
    host.rate = 48000.0f;
    AsksWhileBuilt effect(ReentrantHost::callback);
    // The host's effSetSampleRate reached nothing: the effect was still being built.
    EXPECT_EQ(*effect.rateText, "built");
    AEffect* record = effect.getAeffect();
    EXPECT_EQ(record->dispatcher(record, effSetSampleRate, 0, 0, nullptr, 48000.0f), 0);
    EXPECT_EQ(*effect.rateText, "48000");
}

// The built plug-in as Qtractor's scanner loads it.
class LoadedPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        entry = reinterpret_cast<Entry>(dlsym(library, "VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
    }
    void TearDown() override
    {
        if (library)
            dlclose(library);
    }
    void* library = nullptr;
    Entry entry = nullptr;
};

TEST_F(LoadedPlugin, ConstructionAsksTheHostNothingButItsVersion)
{
    for (ReentrantHost::Kind kind : { ReentrantHost::Kind::Scanner, ReentrantHost::Kind::Everywhere }) {
        ReentrantHost host(kind);
        AEffect* effect = entry(ReentrantHost::callback);
        ASSERT_NE(effect, nullptr);
        // The entry's version question, before any effect exists; nothing else.
        ASSERT_EQ(host.opcodes.size(), 1u);
        EXPECT_EQ(host.opcodes[0], audioMasterVersion);
        EXPECT_FALSE(host.withRecord[0]);
        EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
    }
}

TEST_F(LoadedPlugin, QtractorsScannerListsTheEffect)
{
    // What qtractor_plugin_scan asks, in its order, with its callback.
    ReentrantHost host(ReentrantHost::Kind::Scanner);
    AEffect* effect = entry(ReentrantHost::callback);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->dispatcher(effect, effGetPlugCategory, 0, 0, nullptr, 0.0f),
        kPlugCategAnalysis);
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    char name[256] = {};
    EXPECT_EQ(effect->dispatcher(effect, effGetEffectName, 0, 0, name, 0.0f), 1);
    EXPECT_STREQ(name, "TAVI Audio To MIDI VST");
    char receive[] = "receiveVstMidiEvent";
    char send[] = "sendVstMidiEvent";
    EXPECT_EQ(effect->dispatcher(effect, effCanDo, 0, 0, receive, 0.0f), 1);
    EXPECT_EQ(effect->dispatcher(effect, effCanDo, 0, 0, send, 0.0f), 1);
    EXPECT_EQ(effect->numInputs, 1);
    EXPECT_EQ(effect->numOutputs, 1);
    EXPECT_EQ(effect->numParams, 97);
    EXPECT_TRUE(effect->flags & effFlagsHasEditor);
    EXPECT_TRUE(effect->flags & effFlagsProgramChunks);
    EXPECT_EQ(effect->uniqueID, vstFourCC('T', 'A', 'V', '1'));
    EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
}

TEST_F(LoadedPlugin, TheRateAHostGivesWhileAskedIsTheDetectorsRate)
{
    // Qtractor's scanner gives the rate by effSetSampleRate from inside the question; the
    // effect, switched on without a rate, asks and takes that one.
    for (float rate : { 44100.0f, 48000.0f }) {
        ReentrantHost host(ReentrantHost::Kind::Scanner);
        host.rate = rate;
        AEffect* effect = entry(ReentrantHost::callback);
        ASSERT_NE(effect, nullptr);
        effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
        EXPECT_EQ(static_cast<CTAVI_vst*>(effect->object)->getDetector().SampleRate,
            static_cast<int>(rate));
        host.process(effect, sineTone(440.0, 0.5, rate));
        effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
        EXPECT_GT(host.midiEvents, 0) << rate;
        EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
    }
}

TEST(ReentrantHost, AHostAskingFromEveryCallbackGetsTheEffectsAnswers)
{
    ReentrantHost host(ReentrantHost::Kind::Everywhere);
    AEffect* effect = (new CTAVIguivstEx(ReentrantHost::callback))->getAeffect();
    // What a host does with a new effect; each call that calls the host is called back into.
    effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    effect->dispatcher(effect, effSetBlockSize, 0, 512, nullptr, 0.0f);
    effect->setParameter(effect, 0, 0.5f);
    effect->setParameter(effect, CTAVIguivst::kParamLookAhead, 0.4f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    host.process(effect, sineTone(440.0, 0.5, 48000.0));
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);

    ASSERT_GT(host.reentries, 0);
    for (const std::string& name : host.namesSeen)
        EXPECT_EQ(name, "TAVI Audio To MIDI VST");
    for (const std::string& name : host.parameterNamesSeen)
        EXPECT_EQ(name, "Look-ahead");
    for (VstIntPtr size : host.chunkSizesSeen)
        EXPECT_GT(size, 97 * 4);
    EXPECT_GT(host.midiEvents, 0);
    EXPECT_EQ(static_cast<CTAVI_vst*>(effect->object)->getDetector().SampleRate, 48000);
    EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
}

} // namespace
