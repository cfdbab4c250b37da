// The host boundary as a host sees it: every call goes through the record.

#include "core/AEffEditor.h"
#include "core/CTAVI_vst.h"
#include "tests/core/FakeHostFixture.h"

#include "TaviVersion.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

using tavi::test::FakeHost;
using tavi::test::RecordUnderTest;

TEST(Dispatcher, RecordDescribesTheEffect)
{
    FakeHost host;
    RecordUnderTest effect;
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->numPrograms, 1);
    EXPECT_EQ(effect->numParams, 3);
    EXPECT_EQ(effect->numInputs, 1);
    EXPECT_EQ(effect->numOutputs, 1);
    EXPECT_EQ(effect->flags, effFlagsCanMono | effFlagsCanReplacing);
    EXPECT_EQ(effect->uniqueID, vstFourCC('T', 'A', 'V', '1'));
    EXPECT_EQ(effect->version, 1);
    EXPECT_EQ(effect->ioRatio, 1.0f);
    EXPECT_EQ(effect->initialDelay, 0);
    EXPECT_EQ(effect->resvd1, 0);
    EXPECT_EQ(effect->user, nullptr);
    EXPECT_NE(effect->processReplacing, nullptr);
    for (char byte : effect->future)
        EXPECT_EQ(byte, 0);
}

struct FixedAnswer {
    VstInt32 opcode;
    VstIntPtr value;
    VstIntPtr answer;
};

TEST(Dispatcher, AnswersEveryOpcodeAsTheTableSays)
{
    FakeHost host;
    RecordUnderTest effect;
    const FixedAnswer answers[] = {
        { effGetProgram, 0, 0 },
        { effGetVu, 0, 0 },
        { effSetSampleRate, 0, 0 },
        { effSetBlockSize, 256, 0 },
        { effEditGetRect, 0, 0 },
        { effEditOpen, 0, 0 },
        { effEditClose, 0, 0 },
        { effEditDraw, 0, 0 },
        { effEditMouse, 0, 0 },
        { effEditKey, 0, 0 },
        { effEditIdle, 0, 0 },
        { effEditTop, 0, 0 },
        { effEditSleep, 0, 0 },
        { effIdentify, 0, 0x4E764566 },
        { effGetChunk, 0, 0 },
        { effSetChunk, 0, 0 },
        { effProcessEvents, 0, 0 },
        { effCanBeAutomated, 0, 1 },
        { effGetNumProgramCategories, 0, 1 },
        { effConnectInput, 1, 1 },
        { effConnectOutput, 1, 1 },
        { effGetPlugCategory, 0, 3 },
        { effSetBlockSizeAndSampleRate, 512, 1 },
        { effGetVendorVersion, 0, 8 },
        { effKeysRequired, 0, 1 },
        { effGetVstVersion, 0, 2300 },
        { effEditKeyDown, 0, 0 },
        { effEditKeyUp, 0, 0 },
        { effSetEditKnobMode, 2, 0 },
        { effGetCurrentMidiProgram, 0, -1 },
        { effSetTotalSampleToProcess, 12345, 12345 },
        { effGetTailSize, 0, 0 },
        { effStartProcess, 0, 0 },
        { effBeginLoadProgram, 0, 0 },
        { 77, 0, 0 },
        { 1000, 0, 0 },
        { -1, 0, 0 },
    };
    for (const FixedAnswer& row : answers) {
        void* ptr = nullptr;
        char scratch[64] = {};
        if (row.opcode == effGetChunk || row.opcode == effEditGetRect)
            ptr = scratch;
        EXPECT_EQ(effect.dispatch(row.opcode, 0, row.value, ptr, 44100.0f), row.answer)
            << "opcode " << row.opcode;
    }
}

TEST(Dispatcher, ProgramNumberOutsideTheProgramsIsIgnored)
{
    FakeHost host;
    RecordUnderTest effect;
    for (VstIntPtr program : { VstIntPtr(1), VstIntPtr(-1), VstIntPtr(1000) }) {
        EXPECT_EQ(effect.dispatch(effSetProgram, 0, program), 0);
        EXPECT_EQ(effect.dispatch(effGetProgram), 0);
    }
    EXPECT_EQ(effect.dispatch(effSetProgram, 0, 0), 0);
    EXPECT_EQ(effect.dispatch(effGetProgram), 0);
}

TEST(Dispatcher, IdentityTexts)
{
    FakeHost host;
    RecordUnderTest effect;
    EXPECT_EQ(effect.text(effGetEffectName), "TAVI Audio To MIDI VST");
    EXPECT_EQ(effect.text(effGetProductString), "TAVI Audio To MIDI VST");
    EXPECT_EQ(effect.text(effGetVendorString), "KELMORAN");
    EXPECT_EQ(effect.dispatch(effGetEffectName, 0, 0, nullptr), 0);
    EXPECT_EQ(effect.dispatch(effGetVendorString, 0, 0, nullptr), 0);
}

TEST(Dispatcher, ProgramNameRoundTripsAndIsCutAt24Characters)
{
    FakeHost host;
    RecordUnderTest effect;
    EXPECT_EQ(effect.text(effGetProgramName), "Default");
    char name[] = "My setting";
    effect.dispatch(effSetProgramName, 0, 0, name);
    EXPECT_EQ(effect.text(effGetProgramName), "My setting");
    char longName[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    effect.dispatch(effSetProgramName, 0, 0, longName);
    EXPECT_EQ(effect.text(effGetProgramName), "abcdefghijklmnopqrstuvwx");
    EXPECT_EQ(effect.dispatch(effSetProgramName, 0, 0, nullptr), 0);
    EXPECT_EQ(effect.dispatch(effGetProgramName, 0, 0, nullptr), 0);
    EXPECT_EQ(effect.text(effGetProgramName), "abcdefghijklmnopqrstuvwx");
}

TEST(Dispatcher, CanDoAnswersAndLogs)
{
    FakeHost host;
    RecordUnderTest effect;
    char sendMidi[] = "sendVstMidiEvent";
    char receiveMidi[] = "receiveVstMidiEvent";
    char empty[] = "";
    EXPECT_EQ(effect.dispatch(effCanDo, 0, 0, sendMidi), 1);
    // Said so that hosts pass the effect's MIDI output on; incoming events are ignored.
    EXPECT_EQ(effect.dispatch(effCanDo, 0, 0, receiveMidi), 1);
    EXPECT_EQ(effect.dispatch(effProcessEvents, 0, 0, nullptr), 0);
    EXPECT_EQ(effect.dispatch(effCanDo, 0, 0, empty), -1);
    EXPECT_EQ(effect.dispatch(effCanDo, 0, 0, nullptr), -1);
}

TEST(Dispatcher, MainsChangedSuspendsAndResumes)
{
    FakeHost host;
    RecordUnderTest effect;
    auto* object = static_cast<CTAVI_vst*>(effect->object);
    EXPECT_TRUE(object->isSuspended());
    float input[4] = { 0.1f, 0.2f, 0.3f, 0.4f };
    float output[4] = {};
    float* inputs[] = { input };
    float* outputs[] = { output };
    object->internal_resume();
    EXPECT_FALSE(object->isSuspended());
    effect.dispatch(effMainsChanged, 0, 0);
    EXPECT_TRUE(object->isSuspended());
    effect->processReplacing(effect.record, inputs, outputs, 4);
    // Resume alone does not leave the suspended state: the next block with sound does.
    effect.dispatch(effMainsChanged, 0, 1);
    EXPECT_TRUE(object->isSuspended());
}

TEST(Dispatcher, CloseAnswersOneAndDestroysTheEffect)
{
    FakeHost host;
    RecordUnderTest effect;
    EXPECT_EQ(effect.close(), 1);
    // Nothing to observe but the absence of leaks and double frees (sanitizer builds).
}

TEST(Dispatcher, SampleRateOpcodeWinsOverTheHostsAnswer)
{
    FakeHost host;
    host.sampleRate = 96000;
    RecordUnderTest effect;
    auto* object = static_cast<CTAVI_vst*>(effect->object);
    // Not asked while being built: 44100 until the host gives a rate or is asked at resume.
    EXPECT_EQ(host.count(audioMasterGetSampleRate), 0);
    EXPECT_EQ(object->getDetector().SampleRate, 44100);
    effect.dispatch(effSetSampleRate, 0, 0, nullptr, 22050.0f);
    EXPECT_EQ(object->getSampleRate(), 22050.0f);
    EXPECT_EQ(object->getDetector().SampleRate, 22050);
    effect.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(object->getDetector().SampleRate, 22050);
    EXPECT_EQ(host.count(audioMasterGetSampleRate), 0);
}

TEST(Dispatcher, AHostThatGivesNoRateIsAskedAtResume)
{
    FakeHost host;
    host.sampleRate = 96000;
    RecordUnderTest effect;
    auto* object = static_cast<CTAVI_vst*>(effect->object);
    effect.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(host.count(audioMasterGetSampleRate), 1);
    EXPECT_EQ(object->getSampleRate(), 96000.0f);
    EXPECT_EQ(object->getDetector().SampleRate, 96000);
}

TEST(Dispatcher, HostRateOfZeroOrBelowLeavesTheRateInForce)
{
    for (VstIntPtr answer : { VstIntPtr(0), VstIntPtr(-5) }) {
        FakeHost host;
        host.sampleRate = answer;
        RecordUnderTest effect;
        auto* object = static_cast<CTAVI_vst*>(effect->object);
        EXPECT_EQ(object->getSampleRate(), 44100.0f);
        EXPECT_EQ(object->updateSampleRate(), 44100.0f);
    }
}

// An editor that reports which calls reached it.
class ProbeEditor : public AEffEditor {
public:
    using AEffEditor::AEffEditor;
    VstIntPtr getRect(ERect** rect) override
    {
        *rect = &rectangle;
        return 1;
    }
    VstIntPtr open(void* window) override
    {
        AEffEditor::open(window);
        return 1;
    }
    VstIntPtr mouse(VstInt32, VstIntPtr) override { return 1; }
    void idle() override { ++idles; }
    VstIntPtr onKeyDown(VstKeyCode& key) override
    {
        lastKey = key;
        return 1;
    }
    ERect rectangle { 0, 0, 300, 400 };
    int idles = 0;
    VstKeyCode lastKey {};
};

TEST(Dispatcher, EditorOpcodesReachTheEditorWhenThereIsOne)
{
    FakeHost host;
    RecordUnderTest effect;
    auto* object = static_cast<CTAVI_vst*>(effect->object);
    auto* editor = new ProbeEditor(object); // owned by the effect from here on
    EXPECT_EQ(effect->flags & effFlagsHasEditor, effFlagsHasEditor);

    ERect* rect = nullptr;
    EXPECT_EQ(effect.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_EQ(rect, &editor->rectangle);
    EXPECT_EQ(effect.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(0x1234)), 1);
    EXPECT_EQ(effect.dispatch(effEditMouse, 10, 20), 1);
    effect.dispatch(effEditIdle);
    EXPECT_EQ(editor->idles, 1);
    EXPECT_EQ(effect.dispatch(effEditKeyDown, 'a', 3, nullptr, 2.0f), 1);
    EXPECT_EQ(editor->lastKey.character, 'a');
    EXPECT_EQ(editor->lastKey.virt, 3);
    EXPECT_EQ(editor->lastKey.modifier, 2);
    EXPECT_EQ(effect.dispatch(effEditKeyUp, 'a'), -1);
    EXPECT_EQ(effect.dispatch(effSetEditKnobMode, 0, 1), 1);
}

// An effect whose operations throw, as a failed allocation or a library error would.
class ThrowingEffect : public CTAVI_vst {
public:
    explicit ThrowingEffect(audioMasterCallback callback)
        : CTAVI_vst(callback, 3)
    { }
    void setParameter(VstInt32, float) override { throw std::runtime_error("set"); }
    float getParameter(VstInt32) override { throw std::bad_alloc(); }
    VstIntPtr vendorSpecific(VstInt32, VstIntPtr, void*, float) override { throw 7; }
    void close() override { throw std::runtime_error("close"); }
};

TEST(Dispatcher, NoExceptionLeavesAnEntryPoint)
{
    FakeHost host;
    AEffect* record = (new ThrowingEffect(FakeHost::callback))->getAeffect();
    EXPECT_NO_THROW(record->setParameter(record, 0, 0.5f));
    float value = 1.0f;
    EXPECT_NO_THROW(value = record->getParameter(record, 0));
    EXPECT_EQ(value, 0.0f);
    VstIntPtr answer = 1;
    EXPECT_NO_THROW(answer = record->dispatcher(record, effVendorSpecific, 1, 0, nullptr, 0.0f));
    EXPECT_EQ(answer, 0);
    // Close answers 1 and the effect is gone even when closing threw (the sanitizer builds
    // would see a leak otherwise).
    EXPECT_NO_THROW(answer = record->dispatcher(record, effClose, 0, 0, nullptr, 0.0f));
    EXPECT_EQ(answer, 1);
}

} // namespace
