// The effect core through its record: parameters, audio pass-through, host requests, log.

#include "core/CTAVI_vst.h"
#include "platform/MemLog.h"
#include "tests/core/FakeHostFixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using tavi::test::FakeHost;
using tavi::test::RecordUnderTest;

TEST(CTAVI_vst, FreshEffectShowsItsDefaults)
{
    FakeHost host;
    RecordUnderTest effect;
    const struct {
        int index;
        const char* name;
        const char* label;
        float value;
        const char* display;
    } expected[] = {
        { 0, "Polyphony", "Polyphony", 0.87f, "high" },
        { 1, "Sensitivity", "Sensitivity", 0.875f, "-35 dB" },
        { 2, "Velocity", "MIDI Velocity", 0.79f, "100" },
    };
    for (const auto& row : expected) {
        EXPECT_EQ(effect.text(effGetParamName, row.index), row.name);
        EXPECT_EQ(effect.text(effGetParamLabel, row.index), row.label);
        EXPECT_EQ(effect->getParameter(effect.record, row.index), row.value);
        EXPECT_EQ(effect.text(effGetParamDisplay, row.index), row.display);
    }
}

TEST(CTAVI_vst, DisplayTextsFollowTheValue)
{
    FakeHost host;
    RecordUnderTest effect;
    const struct {
        int index;
        float value;
        const char* display;
    } rows[] = {
        { 0, 0.6666667f, "med" },
        { 0, 0.67f, "high" },
        { 0, 0.5f, "med" },
        { 0, 0.33333334f, "med" }, // 1 - (1 - v) in single precision lands just above 1/3
        { 0, 0.33f, "low" },
        { 0, 0.3f, "low" },
        { 0, 1.0f, "high" },
        { 1, 1.0f, "-40 dB" },
        { 1, 0.0f, "0 dB" },
        { 1, 0.5f, "-20 dB" },
        { 2, 1.0f, "127" },
        { 2, 0.0f, "0" },
        { 2, 0.5f, "63" },
    };
    for (const auto& row : rows) {
        effect->setParameter(effect.record, row.index, row.value);
        EXPECT_EQ(effect.text(effGetParamDisplay, row.index), row.display)
            << "parameter " << row.index << " at " << row.value;
    }
}

TEST(CTAVI_vst, EverySetParameterAsksTheHostToRefresh)
{
    FakeHost host;
    RecordUnderTest effect;
    host.clear();
    effect->setParameter(effect.record, 1, 0.25f);
    EXPECT_EQ(host.count(audioMasterUpdateDisplay), 1);
    effect->setParameter(effect.record, 7, 0.25f);
    EXPECT_EQ(host.count(audioMasterUpdateDisplay), 1);
}

TEST(CTAVI_vst, ParameterIndicesOutsideTheTableAreHarmless)
{
    FakeHost host;
    RecordUnderTest effect;
    for (int index : { -1, 3, 4, 92, 1000 }) {
        effect->setParameter(effect.record, index, 0.5f);
        EXPECT_EQ(effect->getParameter(effect.record, index), 0.0f);
        EXPECT_EQ(effect.text(effGetParamDisplay, index), std::string(255, 'x'));
    }
    EXPECT_EQ(effect.text(effGetParamName, 3), "Instrument");
    EXPECT_EQ(effect.text(effGetParamLabel, 3), "MIDI Instrument");
    EXPECT_EQ(effect.text(effGetParamName, 4), "");
    EXPECT_EQ(effect.text(effGetParamName, -1), "");
    for (VstInt32 opcode : { effGetParamName, effGetParamLabel, effGetParamDisplay })
        EXPECT_EQ(effect.dispatch(opcode, 0, 0, nullptr), 0);
}

TEST(CTAVI_vst, HostValuesOutsideTheRangeAreClamped)
{
    FakeHost host;
    RecordUnderTest effect;
    effect->setParameter(effect.record, 2, 3.0f);
    EXPECT_EQ(effect->getParameter(effect.record, 2), 1.0f);
    effect->setParameter(effect.record, 1, -1.0f);
    EXPECT_EQ(effect->getParameter(effect.record, 1), 0.0f);
    effect->setParameter(effect.record, 1, std::nanf(""));
    EXPECT_EQ(effect->getParameter(effect.record, 1), 0.0f);
}

TEST(CTAVI_vst, String2ParameterReadsUserUnits)
{
    FakeHost host;
    const struct {
        int index;
        const char* text;
        VstIntPtr answer;
        float value; // the stored value afterwards
        const char* display;
    } rows[] = {
        { 0, "0.25", 1, 0.75f, "high" },
        { 0, "1.5", 0, 0.87f, "high" },
        { 0, "-0.1", 0, 0.87f, "high" },
        { 0, "1", 1, 0.0f, "low" },
        { 1, "-20", 1, 0.5f, "-20 dB" },
        { 1, "5", 0, 0.875f, "-35 dB" },
        { 1, "-41", 0, 0.875f, "-35 dB" },
        { 1, "0", 1, 0.0f, "0 dB" },
        { 2, "100", 1, 100.0f / 127.0f + 0.007f, "100" },
        { 2, "1", 1, 1.0f / 127.0f + 0.007f, "1" },
        { 2, "127", 1, 1.0f, "127" },
        { 2, "0", 0, 0.79f, "100" },
        { 2, "-5", 0, 0.79f, "100" },
        { 2, "300", 0, 0.79f, "100" },
        { 0, "abc", 0, 0.87f, "high" },
        { 1, "", 0, 0.875f, "-35 dB" },
        // Only the whole text as one finite decimal number: nothing is read from a prefix.
        { 2, "1e999", 0, 0.79f, "100" },
        { 2, "64abc", 0, 0.79f, "100" },
        { 2, "0x10", 0, 0.79f, "100" },
        { 2, "64.5", 0, 0.79f, "100" },
        { 2, " 64", 0, 0.79f, "100" },
        { 1, "-1e999", 0, 0.875f, "-35 dB" },
        { 1, "-20dB", 0, 0.875f, "-35 dB" },
        { 0, "nan", 0, 0.87f, "high" },
        { 0, "inf", 0, 0.87f, "high" },
        { 0, "1e-1", 1, 0.9f, "high" },
        { 3, "1", 0, 0.0f, nullptr },
        { -1, "1", 0, 0.0f, nullptr },
    };
    for (const auto& row : rows) {
        RecordUnderTest effect;
        std::string text = row.text;
        EXPECT_EQ(effect.dispatch(effString2Parameter, row.index, 0, text.data()), row.answer)
            << row.index << " '" << row.text << "'";
        if (!row.display)
            continue;
        EXPECT_FLOAT_EQ(effect->getParameter(effect.record, row.index), row.value)
            << row.index << " '" << row.text << "'";
        EXPECT_EQ(effect.text(effGetParamDisplay, row.index), row.display);
    }
    RecordUnderTest effect;
    EXPECT_EQ(effect.dispatch(effString2Parameter, 0, 0, nullptr), 0);
}

TEST(CTAVI_vst, UserUnitsReadBack)
{
    FakeHost host;
    RecordUnderTest effect;
    auto* object = static_cast<CTAVI_vst*>(effect->object);
    EXPECT_TRUE(object->setPolyphony(0.4f));
    EXPECT_FLOAT_EQ(object->getPolyphony(), 0.4f);
    EXPECT_TRUE(object->setSensitivity(-10.0f));
    EXPECT_FLOAT_EQ(object->getSensitivity(), -10.0f);
    EXPECT_TRUE(object->setVelocity(64));
    EXPECT_EQ(object->getVelocity(), 64);
    EXPECT_FALSE(object->setPolyphony(std::nanf("")));
    EXPECT_FALSE(object->setSensitivity(std::nanf("")));
    EXPECT_FLOAT_EQ(object->getPolyphony(), 0.4f);
}

TEST(CTAVI_vst, ProcessReplacingCopiesExactlyNSamples)
{
    FakeHost host;
    RecordUnderTest effect;
    std::vector<float> input = { 0.5f, -0.25f, 1.5f, -3.0f, 0.125f };
    std::vector<float> output(input.size() + 2, 9.0f);
    float* inputs[] = { input.data() };
    float* outputs[] = { output.data() };
    effect->processReplacing(effect.record, inputs, outputs, 5);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(output[i], input[i]);
    EXPECT_EQ(output[5], 9.0f);
    EXPECT_EQ(output[6], 9.0f);

    // In place, as hosts that share buffers call it.
    std::vector<float> shared = input;
    float* both[] = { shared.data() };
    effect->processReplacing(effect.record, both, both, 5);
    EXPECT_EQ(shared, input);
}

TEST(CTAVI_vst, ProcessAddsTheInputToTheOutput)
{
    FakeHost host;
    RecordUnderTest effect;
    std::vector<float> input = { 0.5f, -0.25f, 1.0f };
    std::vector<float> output = { 1.0f, 1.0f, 1.0f, 7.0f };
    float* inputs[] = { input.data() };
    float* outputs[] = { output.data() };
    effect->process(effect.record, inputs, outputs, 3);
    EXPECT_EQ(output, (std::vector<float> { 1.5f, 0.75f, 2.0f, 7.0f }));
}

TEST(CTAVI_vst, ZeroSamplesLeaveTheOutputAlone)
{
    FakeHost host;
    RecordUnderTest effect;
    float input[1] = { 0.5f };
    float output[1] = { 2.0f };
    float* inputs[] = { input };
    float* outputs[] = { output };
    effect->process(effect.record, inputs, outputs, 0);
    effect->processReplacing(effect.record, inputs, outputs, 0);
    effect->processReplacing(effect.record, inputs, outputs, -4);
    EXPECT_EQ(output[0], 2.0f);
}

TEST(CTAVI_vst, WithoutAHostCallbackEveryHostCallIsANoOp)
{
    RecordUnderTest effect(false);
    auto* object = static_cast<CTAVI_vst*>(effect->object);
    EXPECT_EQ(object->getMasterVersion(), 1);
    EXPECT_EQ(object->updateSampleRate(), 44100.0f);
    EXPECT_FALSE(object->canHostDo("receiveVstMidiEvent"));
    EXPECT_FALSE(object->hostCanReceiveVstMidiEvent());
    EXPECT_FALSE(object->sendVstEventsToHost(nullptr));
    EXPECT_EQ(effect.dispatch(effOpen), 0);
    float input[2] = { 0.5f, 0.5f };
    float output[2] = {};
    float* inputs[] = { input };
    float* outputs[] = { output };
    effect->processReplacing(effect.record, inputs, outputs, 2);
    EXPECT_EQ(output[1], 0.5f);
    EXPECT_EQ(effect.text(effGetParamDisplay, 1), "-35 dB");
}

TEST(CTAVI_vst, HostCapabilityCountsOnlyAnAnswerOfOne)
{
    for (VstIntPtr answer : { VstIntPtr(1), VstIntPtr(0), VstIntPtr(-1), VstIntPtr(2) }) {
        FakeHost host;
        host.canDo["receiveVstMidiEvent"] = answer;
        RecordUnderTest effect;
        auto* object = static_cast<CTAVI_vst*>(effect->object);
        EXPECT_EQ(object->hostCanReceiveVstMidiEvent(), answer == 1) << answer;
    }
}

TEST(CTAVI_vst, SendingEventsReportsTheHostsAnswer)
{
    for (VstIntPtr answer : { VstIntPtr(1), VstIntPtr(0), VstIntPtr(-1) }) {
        FakeHost host;
        host.processEventsAnswer = answer;
        RecordUnderTest effect;
        auto* object = static_cast<CTAVI_vst*>(effect->object);
        VstEvents events {};
        EXPECT_EQ(object->sendVstEventsToHost(&events), answer == 1);
    }
}

TEST(CTAVI_vst, OpenWritesTheHostReportAndCanDoLinesFollowIt)
{
    FakeHost host;
    host.canDo["sendVstMidiEvent"] = 1;
    host.canDo["offline"] = 1;
    RecordUnderTest effect;
    const std::size_t before = MemLog::Get().text().size();
    effect.dispatch(effOpen);
    char first[] = "sendVstMidiEvent";
    char second[] = "receiveVstEvents";
    effect.dispatch(effCanDo, 0, 0, first);
    effect.dispatch(effCanDo, 0, 0, second);
    const std::string added = MemLog::Get().text().substr(before);
    const std::string expected = "\n"
                                 "getMasterVersion: 2400\n"
                                 "getHostVendorString: Fake Vendor\n"
                                 "getHostVendorVersion: 77\n"
                                 "getHostProductString: Fake Product\n"
                                 "\n"
                                 "sendVstEvents            : 0\n"
                                 "sendVstMidiEvent         : 1\n"
                                 "sendVstTimeInfo          : 0\n"
                                 "receiveVstEvents         : 0\n"
                                 "receiveVstMidiEvent      : 0\n"
                                 "receiveVstTimeInfo       : 0\n"
                                 "reportConnectionChanges  : 0\n"
                                 "acceptIOChanges          : 0\n"
                                 "sizeWindow               : 0\n"
                                 "asyncProcessing          : 0\n"
                                 "offline                  : 1\n"
                                 "supplyIdle               : 0\n"
                                 "supportShell             : 0\n"
                                 "openFileSelector         : 0\n"
                                 "editFile                 : 0\n"
                                 "closeFileSelector        : 0\n"
                                 "startStopProcess         : 0\n"
                                 "\n"
                                 "CTAVI_vst::canDo: sendVstMidiEvent\n"
                                 "CTAVI_vst::canDo: receiveVstEvents\n";
    EXPECT_EQ(added, expected);
}

TEST(CTAVI_vst, HostReportKeepsUnknownWhenTheHostGivesNoNames)
{
    RecordUnderTest effect(false);
    const std::size_t before = MemLog::Get().text().size();
    effect.dispatch(effOpen);
    const std::string added = MemLog::Get().text().substr(before);
    EXPECT_NE(added.find("getMasterVersion: 1\n"), std::string::npos);
    EXPECT_NE(added.find("getHostVendorString: [Unknown]\n"), std::string::npos);
    EXPECT_NE(added.find("getHostProductString: [Unknown]\n"), std::string::npos);
}

} // namespace
