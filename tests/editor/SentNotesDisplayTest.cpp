// The notes the plug-in sends, drawn by the level display: from the audio thread's frame to the
// editor's next column.

#include "core/CTAVIguivstEx.h"
#include "editor/CPlugWindow.h"
#include "editor/CVolumeForm.h"
#include "tests/editor/EditorFixture.h"
#include "tests/toolkit/ToolkitFixture.h"
#include "toolkit/COffscreenContext.h"
#include "toolkit/Palette.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavi::test {
namespace {

    constexpr int kRate = 44100;
    constexpr int kBlock = 512;
    constexpr int kA4 = 69; // 440 Hz, bank note 45

    class SentNotesDisplay : public EditorFixture { };

    TEST_F(SentNotesDisplay, ANoteSentAppearsInTheNextColumn)
    {
        ASSERT_EQ(openEditor(), 1);
        dispatch(effMainsChanged, 0, 1);
        // A 440 Hz tone, block by block, until the host has the note-on (after the clean-up's
        // look-ahead); no more audio after that block.
        std::vector<float> block(kBlock);
        std::vector<float> out(kBlock);
        bool sent = false;
        for (long at = 0; at < 3 * kRate && !sent; at += kBlock) {
            for (int i = 0; i < kBlock; ++i)
                block[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440.0 * (at + i) / kRate));
            float* in[] = { block.data() };
            float* outs[] = { out.data() };
            effect().processReplacing(in, outs, kBlock);
            const std::vector<int> keys = noteOns();
            sent = std::find(keys.begin(), keys.end(), kA4) != keys.end();
        }
        ASSERT_TRUE(sent);

        // The editor took no column while the audio ran, and no frame comes after the note was
        // sent: the first column drawn now is the only one that can show it.
        CVolumeForm* form = window()->getVolumeForm();
        const long row = CVolumeForm::rowOf(kA4 - 24);
        auto column = [&](long x) {
            return tavi::test::pixelAt(form->getOffContext()->getSurface(), x, row);
        };
        ASSERT_TRUE(idleUntil([&] { return column(0) == Palette::kSent; }));
        for (long r = 1; r < CVolumeForm::kRowsPerNote; ++r)
            EXPECT_EQ(tavi::test::pixelAt(form->getOffContext()->getSurface(), 0, row + r),
                Palette::kSent);
        // The window shows it on the note's row. The picture keeps scrolling at idle, so on a
        // busy machine the note may already stand a few columns further on when the window is
        // read: look along the whole row.
        const CRect& place = form->getViewSize();
        const CColor sentColour = Palette::kSent;
        const unsigned sentPixel = static_cast<unsigned>(sentColour.red) << 16
            | static_cast<unsigned>(sentColour.green) << 8 | sentColour.blue;
        EXPECT_TRUE(idleUntil([&] {
            for (long x = place.left; x < place.right; ++x)
                if (pixel(x, place.top + row) == sentPixel)
                    return true;
            return false;
        }));

        // It scrolls on with the levels; the column after it has no note sent.
        ASSERT_TRUE(idleUntil([&] { return column(1) == Palette::kSent; }));
        EXPECT_NE(column(0), Palette::kSent);
        dispatch(effMainsChanged, 0, 0);
    }

} // namespace
} // namespace tavi::test
