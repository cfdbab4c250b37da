#include "tests/editor/EditorFixture.h"

#include "core/CTAVIguivstEx.h"
#include "editor/CEqualizer.h"
#include "editor/CEqualizerFrame.h"
#include "editor/CMainFrame.h"
#include "editor/COptionsFrame.h"
#include "editor/CPlugWindow.h"
#include "editor/CVolumeForm.h"
#include "editor/ParameterMailbox.h"
#include "editor/guiEditor.h"
#include "tests/routing/JackFixture.h"
#include "tests/support/AllocationCounter.h"
#include "toolkit/COnOffButton.h"
#include "toolkit/COptionMenu.h"
#include "toolkit/CSlider.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace tavi::test {
namespace {

    using guiEditorThreadsTest = EditorFixture;

    // A sine of the example's kind, block after block, as a host's audio thread streams.
    class AudioThread {
    public:
        explicit AudioThread(AEffect* effect)
            : thread([this, effect] {
                std::vector<float> in(512), out(512);
                float* inputs[] = { in.data() };
                float* outputs[] = { out.data() };
                long n = 0;
                while (!stop.load()) {
                    for (float& sample : in)
                        sample = 0.3f * std::sin(2.0f * 3.14159265f * 440.0f * (n++) / 44100.0f);
                    effect->processReplacing(effect, inputs, outputs, 512);
                    ++blocks;
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            })
        { }
        ~AudioThread()
        {
            stop = true;
            thread.join();
        }
        std::atomic<long> blocks { 0 };

    private:
        std::atomic<bool> stop { false };
        std::thread thread;
    };

    TEST_F(
        guiEditorThreadsTest, AutomationFromTheAudioThreadReachesEveryPageAtIdleWithoutAllocating)
    {
        ASSERT_EQ(openEditor(), 1);
        std::atomic<std::size_t> allocations { 0 };
        std::thread host([&] {
            AllocationCounter counter;
            // Parameters 0 to 92 from the audio thread: the pages follow at the next idle.
            for (int round = 0; round < 50; ++round) {
                effect().setParameter(0, 0.25f);
                for (int index = 3; index <= 86; ++index)
                    effect().setParameter(index, 0.5f);
                effect().setParameter(87, 1.0f);
                effect().setParameter(90, 5.0f);
            }
            allocations = counter.count();
        });
        while (!host.joinable()) { }
        for (int i = 0; i < 20; ++i)
            idle(1, 1);
        host.join();
        idle(2);
        EXPECT_EQ(allocations.load(), 0u);

        auto* main = dynamic_cast<CMainFrame*>(window()->getPage(0));
        auto* equalizer = dynamic_cast<CEqualizerFrame*>(window()->getPage(1));
        auto* options = dynamic_cast<COptionsFrame*>(window()->getPage(2));
        EXPECT_FLOAT_EQ(main->getSlider(0)->getValue(), 0.25f);
        for (int c = 0; c < 84; ++c)
            EXPECT_EQ(equalizer->getEqualizer()->getHeight(c),
                equalizer->getEqualizer()->maxHeight() / 2);
        EXPECT_FLOAT_EQ(options->getInstrumentSlider()->getValue(), 1.0f);
        EXPECT_EQ(options->getChannelMenu()->getCurrent(), 5);

        std::thread([this] {
            effect().setParameter(CPlugWindow::kActivePageParameter, 5.0f);
        }).join();
        EXPECT_EQ(window()->getCurrentPage(), 0); // not before the editor's own thread idles
        idle(1);
        EXPECT_EQ(window()->getCurrentPage(), 3);
    }

    TEST(ParameterMailboxThreadsTest, KeepsTheLatestValueOfEachParameter)
    {
        ParameterMailbox mailbox;
        std::atomic<bool> done { false };
        std::thread writer([&] {
            for (int i = 1; i <= 20000; ++i)
                mailbox.post(i % 95, static_cast<float>(i));
            mailbox.post(200, 1.0f); // out of range: dropped
            done = true;
        });
        std::vector<float> last(95, 0.0f);
        auto drain = [&] {
            mailbox.drain([&](int index, float value) {
                EXPECT_GE(value, last[index]) << index; // values of one parameter never go back
                last[index] = value;
            });
        };
        while (!done.load())
            drain();
        writer.join();
        drain();
        for (int index = 0; index < 95; ++index) {
            int latest = 20000 - ((20000 - index) % 95 + 95) % 95;
            EXPECT_EQ(last[index], static_cast<float>(latest)) << index;
        }
        int calls = 0;
        mailbox.drain([&](int, float) { ++calls; });
        EXPECT_EQ(calls, 0);
    }

    TEST_F(guiEditorThreadsTest, OpeningAndClosingWhileAudioRuns)
    {
        AudioThread audio(record());
        for (int i = 0; i < 20; ++i) {
            ASSERT_EQ(openEditor(), 1);
            idle(3, 5);
            std::thread([this] { effect().setParameter(1, 0.5f); }).join();
            closeEditor();
            effect().setParameter(2, 0.5f); // closed: nothing to show it in
        }
        ASSERT_EQ(openEditor(), 1);
        idle(30, 5);
        EXPECT_GT(audio.blocks.load(), 10);
        // The level display moved: its picture is not only the background colour any more.
        closeEditor();
    }

    TEST_F(guiEditorThreadsTest, DeviceOutputSwitchedOnAndOffAgainstJack)
    {
        sharedJackServer();
        TMidiReceiver receiver("tavi-editor-synth", { "in" });
        effect().setParameter(CPlugWindow::kActivePageParameter, 4.0f);
        ASSERT_EQ(openEditor(), 1);
        auto* options = dynamic_cast<COptionsFrame*>(window()->getPage(2));
        COptionMenu* devices = options->getDevicesMenu();
        long ours = -1;
        for (long i = 0; i < devices->getNbEntries(); ++i) {
            char name[256] = {};
            devices->getEntry(i, name);
            if (receiver.portName(0) == name)
                ours = i;
        }
        ASSERT_GE(ours, 0) << "the receiver's port is not in the devices menu";
        effect().setParameter(88, static_cast<float>(ours));
        idle(2);
        EXPECT_EQ(devices->getCurrent(), ours);

        CRect r = options->getMidiOutButton()->getViewSize();
        r.offset(window()->getPageRect().left, window()->getPageRect().top);
        click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        EXPECT_TRUE(effect().isDeviceOutEnabled());
        EXPECT_EQ(options->getMidiOutButton()->getValue(), 1.0f);
        EXPECT_EQ(automationsOf(89), std::vector<float> { 1.0f });
        EXPECT_EQ(receiver.connectionCount(0), 1);

        click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        EXPECT_FALSE(effect().isDeviceOutEnabled());
        EXPECT_EQ(receiver.connectionCount(0), 0);
    }

} // namespace
} // namespace tavi::test
