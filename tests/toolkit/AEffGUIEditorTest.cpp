// The editor base between the host's editor opcodes and the frame: the rectangle, idle, the
// gestures that reach the host, and the idle pump during a drag.

#include "toolkit/AEffGUIEditor.h"
#include "core/AudioEffectX.h"
#include "tests/toolkit/ToolkitFixture.h"
#include "toolkit/CBitmap.h"
#include "toolkit/CKickButton.h"
#include "toolkit/COnOffButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace tavi::test;

std::vector<VstInt32> hostCalls;

VstIntPtr recordingHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    if (opcode == audioMasterVersion)
        return 2400;
    if (opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit || opcode == audioMasterIdle)
        hostCalls.push_back(opcode);
    return 0;
}

// An editor whose frame has no window (as a test host gives none).
class TestEditor : public AEffGUIEditor {
public:
    explicit TestEditor(AudioEffect* effect)
        : AEffGUIEditor(effect)
    {
        rect.right = 200;
        rect.bottom = 100;
    }
    VstIntPtr open(void* window) override
    {
        AEffGUIEditor::open(window);
        frame = new CFrame(CRect(0, 0, 200, 100), window, this);
        return 1;
    }
};

class EditorBase : public ::testing::Test {
protected:
    EditorBase()
        : effect(recordingHost, 1, 1)
        , editor(new TestEditor(&effect))
    {
        hostCalls.clear();
    }
    AudioEffectX effect; // owns the editor
    TestEditor* editor;
};

TEST_F(EditorBase, RegistersWithTheEffectAndAnswersItsRectangle)
{
    EXPECT_EQ(effect.getEditor(), editor);
    EXPECT_TRUE(effect.getAeffect()->flags & effFlagsHasEditor);
    ERect* rect = nullptr;
    EXPECT_EQ(editor->getRect(&rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right, 200);
    EXPECT_EQ(rect->bottom, 100);
    // Keys without a frame: not handled.
    VstKeyCode key {};
    EXPECT_EQ(editor->onKeyDown(key), -1);
}

TEST_F(EditorBase, AClickOnAKickButtonIsOneGestureForTheHost)
{
    ASSERT_EQ(editor->open(nullptr), 1);
    RecordingListener listener;
    CBitmap* image = new CBitmap(*editor->getFrame(), 20, 40);
    auto* button = new CKickButton(CRect(0, 0, 20, 20), &listener, 12, 20, image);
    image->forget();
    editor->getFrame()->addView(button);
    editor->getFrame()->draw();
    editor->getFrame()->postEvent(mouseDown(5, 5));
    editor->getFrame()->postEvent(mouseMove(6, 6));
    editor->getFrame()->postEvent(mouseUp(6, 6));
    editor->idle();
    ASSERT_FALSE(hostCalls.empty());
    EXPECT_EQ(hostCalls.front(), audioMasterBeginEdit);
    EXPECT_EQ(hostCalls.back(), audioMasterEndEdit);
    // The drag gave the host idle time through the pump.
    EXPECT_NE(std::find(hostCalls.begin(), hostCalls.end(), audioMasterIdle), hostCalls.end());
    EXPECT_EQ(listener.values(), (std::vector<float> { 1.0f, 0.0f }));
    editor->close();
    EXPECT_EQ(editor->getFrame(), nullptr);
}

TEST_F(EditorBase, PendingUpdatesAreClearedAtIdle)
{
    editor->open(nullptr);
    editor->setParameter(3, 0.5f); // the default only asks for an update
    EXPECT_TRUE(editor->isUpdatePending());
    editor->idle();
    EXPECT_FALSE(editor->isUpdatePending());
    editor->close();
}

TEST(EditorTime, TicksCountSixtiethsAndShortWaitsDoNotWait)
{
    const std::uint32_t before = AEffGUIEditor::getTicks();
    AEffGUIEditor::wait(7); // under one tick: no wait at all
    AEffGUIEditor::wait(50); // three ticks
    const std::uint32_t after = AEffGUIEditor::getTicks();
    EXPECT_GE(after - before, 33u);
    EXPECT_LT(after - before, 500u);
}

} // namespace
