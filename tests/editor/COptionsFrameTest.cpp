#include "tests/editor/EditorFixture.h"

#include "core/CTAVIguivstEx.h"
#include "editor/CLabel.h"
#include "editor/COptionsFrame.h"
#include "editor/CPlugWindow.h"
#include "platform/ShowMessage.h"
#include "tests/support/PopupPicker.h"
#include "toolkit/COnOffButton.h"
#include "toolkit/COptionMenu.h"
#include "toolkit/CSlider.h"

#include <limits>
#include <string>
#include <vector>

namespace tavi::test {
namespace {

    class COptionsFrameTest : public EditorFixture {
    protected:
        void SetUp() override
        {
            previous
                = setMessageHandler([this](const std::string& message, const std::string& title) {
                      messages.push_back(title + ": " + message);
                  });
            EditorFixture::SetUp();
            effect().setParameter(CPlugWindow::kActivePageParameter, 4.0f);
            ASSERT_EQ(openEditor(), 1);
            page = dynamic_cast<COptionsFrame*>(window()->getPage(2));
            ASSERT_NE(page, nullptr);
            ASSERT_EQ(window()->getCurrentPage(), 2);
        }
        void TearDown() override
        {
            EditorFixture::TearDown();
            setMessageHandler(previous);
        }
        std::pair<long, long> centre(CView* view) const
        {
            CRect r = view->getViewSize();
            r.offset(window()->getPageRect().left, window()->getPageRect().top);
            return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
        }
        void clickOn(CView* view)
        {
            const auto [x, y] = centre(view);
            click(x, y);
        }

        COptionsFrame* page = nullptr;
        std::vector<std::string> messages;
        MessageHandler previous;
    };

    TEST_F(COptionsFrameTest, ControlsShowTheEffectsOutputs)
    {
        EXPECT_EQ(page->getHostOutButton()->getValue(), 1.0f); // host output starts on
        EXPECT_EQ(page->getMidiOutButton()->getValue(), 0.0f);
        EXPECT_EQ(page->getFileOutButton()->getValue(), 0.0f);
        EXPECT_EQ(page->getChannelMenu()->getNbEntries(), 16);
        char entry[256] = {};
        ASSERT_TRUE(page->getChannelMenu()->getEntry(0, entry));
        EXPECT_EQ(std::string(entry), "Channel:  1");
        ASSERT_TRUE(page->getChannelMenu()->getEntry(15, entry));
        EXPECT_EQ(std::string(entry), "Channel: 16");
        EXPECT_EQ(std::string(page->getInstrumentLabel()->getLabel()), "0 Acoustic Grand Piano");
        EXPECT_EQ(page->getMessageImage(), 124 + 2); // the host takes MIDI but did not ask
        const std::string name = effect().copyOutputFileName();
        const std::string shown = page->getFileNameLabel()->getLabel();
        EXPECT_LE(shown.size(), 36u);
        EXPECT_EQ(shown.substr(shown.size() - 8), name.substr(name.size() - 8));
    }

    TEST_F(COptionsFrameTest, AFileNameFromTheHostShowsOnThePage)
    {
        // Handed over by the vendor request, then restored from a session's chunk.
        std::string handed = "/tmp/handed-over-take.mid";
        ASSERT_EQ(dispatch(effVendorSpecific, CTAVIguivst::kVendorSetOutputFile, 0, handed.data()),
            1);
        EXPECT_TRUE(idleUntil([&] {
            return std::string(page->getFileNameLabel()->getLabel()).ends_with("over-take.mid");
        }));
        ASSERT_TRUE(effect().setOutputFileName("/tmp/restored-take.mid"));
        void* data = nullptr;
        const VstIntPtr size = dispatch(effGetChunk, 0, 0, &data);
        ASSERT_GT(size, 0);
        const std::vector<unsigned char> chunk(
            static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        ASSERT_TRUE(effect().setOutputFileName(handed.c_str()));
        std::vector<unsigned char> restored = chunk;
        ASSERT_EQ(dispatch(effSetChunk, 0, size, restored.data()), 1);
        EXPECT_TRUE(idleUntil([&] {
            return std::string(page->getFileNameLabel()->getLabel()).ends_with("restored-take.mid");
        }));
    }

    TEST_F(COptionsFrameTest, ClickingTheSwitchesSwitchTheOutputs)
    {
        clickOn(page->getHostOutButton());
        EXPECT_EQ(automationsOf(91), std::vector<float> { 0.0f });
        EXPECT_EQ(effect().getParameter(91), 0.0f);
        EXPECT_EQ(page->getHostOutButton()->getValue(), 0.0f);

        clickOn(page->getFileOutButton());
        EXPECT_EQ(automationsOf(94), std::vector<float> { 1.0f });
        EXPECT_TRUE(effect().isFileOutEnabled());
        clickOn(page->getFileOutButton());
        EXPECT_FALSE(effect().isFileOutEnabled());
        EXPECT_TRUE(messages.empty()); // nothing recorded: nothing written, no error
    }

    TEST_F(COptionsFrameTest, InstrumentSliderNamesTheInstrument)
    {
        struct Case {
            float value;
            const char* name;
        };
        const Case cases[] = { { 0.0f, "0 Acoustic Grand Piano" }, { 1.0f, "127 Gunshot" },
            { 0.5f, "63 Synth Brass 2" }, { 5.0f, "127 Gunshot" },
            { -2.0f, "0 Acoustic Grand Piano" },
            { std::numeric_limits<float>::quiet_NaN(), "0 Acoustic Grand Piano" } };
        for (const Case& c : cases) {
            effect().setParameter(87, c.value);
            idle(1);
            EXPECT_EQ(std::string(page->getInstrumentLabel()->getLabel()), c.name) << c.value;
        }
        // Dragging the slider to its right end reports 1.0 and names the last instrument.
        CSlider* slider = page->getInstrumentSlider();
        CRect r = slider->getViewSize();
        r.offset(window()->getPageRect().left, window()->getPageRect().top);
        effect().setParameter(87, 0.0f);
        idle(1);
        drag({ r.left + 12, (r.top + r.bottom) / 2 }, { { r.right + 40, (r.top + r.bottom) / 2 } });
        ASSERT_FALSE(automationsOf(87).empty());
        EXPECT_EQ(automationsOf(87).back(), 1.0f);
        EXPECT_EQ(std::string(page->getInstrumentLabel()->getLabel()), "127 Gunshot");
    }

    TEST_F(COptionsFrameTest, MenusIgnoreValuesTheyDoNotList)
    {
        effect().setParameter(90, 3.0f);
        idle(1);
        EXPECT_EQ(page->getChannelMenu()->getCurrent(), 3);
        for (float bad : { 16.0f, -1.0f, 1e9f, 1e30f, -std::numeric_limits<float>::infinity(),
                 std::numeric_limits<float>::quiet_NaN() }) {
            page->setParameter(90, bad);
            EXPECT_EQ(page->getChannelMenu()->getCurrent(), 3) << bad;
            page->setParameter(88, bad);
        }
        idle(2);
    }

    TEST_F(COptionsFrameTest, ChoosingAChannelFromItsMenu)
    {
        CRect r = page->getChannelMenu()->getViewSize();
        r.offset(window()->getPageRect().left, window()->getPageRect().top);
        // The menu opens under the control, one row of 18 pixels per entry: the fourth is
        // channel 4.
        // The menu runs inside the idle call that took the click; the entry is picked from
        // another thread once the menu is on the screen.
        tavi::test::PopupPicker user(20, 1 + 3 * 18 + 9);
        click(r.left + 20, (r.top + r.bottom) / 2);
        EXPECT_TRUE(user.picked());
        EXPECT_EQ(page->getChannelMenu()->getCurrent(), 3);
        EXPECT_EQ(automationsOf(COptionsFrame::kChannelTag), std::vector<float> { 3.0f });
        EXPECT_EQ(effect().getParameter(COptionsFrame::kChannelTag), 3.0f);
    }

    TEST_F(COptionsFrameTest, ADeviceThatCannotOpenSwitchesTheButtonBackAndSaysWhy)
    {
        // No JACK server runs for this test (JACK_DEFAULT_SERVER names none).
        ::setenv("JACK_DEFAULT_SERVER", "tavi-editor-test-no-such-server", 1);
        clickOn(page->getMidiOutButton());
        idle(3);
        EXPECT_EQ(page->getMidiOutButton()->getValue(), 0.0f);
        EXPECT_FALSE(effect().isDeviceOutEnabled());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind(
                      "Error opening MIDI device. It might be already open by the host.", 0),
            0u)
            << messages[0];
    }

    TEST_F(COptionsFrameTest, TheCleanupControlsFollowTheEffect)
    {
        EXPECT_EQ(page->getCleanupButton()->getValue(), 1.0f); // on for a new instance
        COptionMenu* menu = page->getLookAheadMenu();
        EXPECT_EQ(menu->getNbEntries(), 26); // 0 to 250 ms in frames of 10 ms
        char entry[256] = {};
        ASSERT_TRUE(menu->getEntry(0, entry));
        EXPECT_EQ(std::string(entry), "Look-ahead 0 ms");
        ASSERT_TRUE(menu->getEntry(25, entry));
        EXPECT_EQ(std::string(entry), "Look-ahead 250 ms");
        EXPECT_EQ(menu->getCurrent(), static_cast<long>(kDefaultLookAheadMs / 10));
        // Host automation; what the effect refuses or holds to the range shows as it holds it.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const struct {
            int index;
            float value;
            float cleanup;
            long lookAhead;
        } cases[] = {
            { COptionsFrame::kLookAheadTag, 0.4f, 1.0f, 10 },
            { COptionsFrame::kLookAheadTag, 0.41f, 1.0f, 10 }, // 102.5 ms: the nearest frame
            { COptionsFrame::kLookAheadTag, 7.0f, 1.0f, 25 },
            { COptionsFrame::kLookAheadTag, -1.0f, 1.0f, 0 },
            { COptionsFrame::kLookAheadTag, nan, 1.0f, 0 },
            { COptionsFrame::kCleanupTag, 0.0f, 0.0f, 0 },
            { COptionsFrame::kCleanupTag, nan, 0.0f, 0 },
            { COptionsFrame::kCleanupTag, 0.3f, 1.0f, 0 },
        };
        for (const auto& c : cases) {
            effect().setParameter(c.index, c.value);
            idle(1);
            EXPECT_EQ(page->getCleanupButton()->getValue(), c.cleanup) << c.index << ' ' << c.value;
            EXPECT_EQ(menu->getCurrent(), c.lookAhead) << c.index << ' ' << c.value;
        }
    }

    TEST_F(COptionsFrameTest, TheCleanupControlsSetTheEffectAndItsLatency)
    {
        const VstInt32 start = effect().getAeffect()->initialDelay;
        EXPECT_GT(start, 0);
        clickOn(page->getCleanupButton());
        EXPECT_EQ(automationsOf(COptionsFrame::kCleanupTag), std::vector<float> { 0.0f });
        EXPECT_EQ(effect().getParameter(COptionsFrame::kCleanupTag), 0.0f);
        EXPECT_EQ(effect().getAeffect()->initialDelay, 0);
        clickOn(page->getCleanupButton());
        EXPECT_EQ(effect().getAeffect()->initialDelay, start);
        // A look-ahead chosen from the menu: 40 ms, in whole frames.
        COptionMenu* menu = page->getLookAheadMenu();
        menu->setValue(4.0f);
        page->valueChanged(nullptr, menu);
        EXPECT_EQ(automationsOf(COptionsFrame::kLookAheadTag), std::vector<float> { 0.16f });
        EXPECT_EQ(effect().getParameter(COptionsFrame::kLookAheadTag), 0.16f);
        const auto startFrames = static_cast<VstInt32>(kDefaultLookAheadMs / 10);
        EXPECT_EQ(effect().getAeffect()->initialDelay, start / startFrames * 4);
    }

} // namespace
} // namespace tavi::test
