#include "toolkit/CBitmap.h"
#include "resources/EditorImages.h"
#include "tests/toolkit/ToolkitFixture.h"
#include "toolkit/Bundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

class TemporaryBundle : public ::testing::Test {
protected:
    TemporaryBundle()
    {
        root = std::filesystem::temp_directory_path()
            / ("tavi-bundle-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "Contents/Resources");
        setBundlePath(root.string());
    }
    ~TemporaryBundle() override
    {
        std::filesystem::remove_all(root);
        tavi::test::useBuiltBundle();
    }
    void touch(const std::string& name) { std::ofstream(root / "Contents/Resources" / name); }

    std::filesystem::path root;
};

TEST_F(TemporaryBundle, LooksUpTheFourExtensionsInOrder)
{
    touch("bmp00103.pict");
    EXPECT_EQ(CBitmap::findResourceFile(103), (root / "Contents/Resources/bmp00103.pict").string());
    touch("bmp00103.jpg");
    touch("bmp00103.png");
    EXPECT_EQ(CBitmap::findResourceFile(103), (root / "Contents/Resources/bmp00103.png").string());
    touch("bmp00103.bmp");
    EXPECT_EQ(CBitmap::findResourceFile(103), (root / "Contents/Resources/bmp00103.bmp").string());
}

TEST_F(TemporaryBundle, AMissingImageSaysSoAndDrawsNothing)
{
    testing::internal::CaptureStderr();
    CBitmap* bitmap = new CBitmap(4242);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Bitmap Nr.:4242 not found.\n");
    EXPECT_FALSE(bitmap->isLoaded());
    EXPECT_EQ(bitmap->getWidth(), 0);
    bitmap->draw(nullptr, CRect(0, 0, 5, 5)); // does nothing, and does not crash
    bitmap->forget();
}

TEST(EditorImages, EveryImageIsInTheBundleAtItsSize)
{
    tavi::test::useBuiltBundle();
    for (const EditorImages::ImageSpec& spec : EditorImages::kAllImages) {
        CBitmap* bitmap = new CBitmap(spec.id);
        EXPECT_TRUE(bitmap->isLoaded()) << spec.id;
        EXPECT_EQ(bitmap->getWidth(), spec.width) << spec.id;
        EXPECT_EQ(bitmap->getHeight(), spec.height) << spec.id;
        bitmap->forget();
    }
}

TEST(EditorImages, TheLayoutFitsTheWindow)
{
    using namespace EditorImages;
    // The level display and the page area lie inside the window, side by side.
    EXPECT_LE(kLevelRight, kWindowBackground.width);
    EXPECT_LE(kLevelBottom, kWindowBackground.height);
    EXPECT_LT(kPageWidth, kLevelLeft);
    EXPECT_LE(kPageTop + kPageHeight, kWindowBackground.height);
    // Header buttons: four pages 72 apart from x 20, the help button at 338, all at y 15
    // and ending above the page area.
    EXPECT_LE(20 + kMainPageButton.width, 92);
    EXPECT_LE(236 + kAboutPageButton.width, 338);
    EXPECT_LE(338 + kHelpButton.width, kWindowBackground.width);
    EXPECT_LE(15 + kHeaderButtonHeight, kPageTop);
    // Pages: the equalizer field, the options page's rows and the about page's button.
    EXPECT_LE(kEqualizerRight, kPageWidth);
    EXPECT_LE(kPageHeight - 30 + kEqualizerAllOne.height / 2, kPageHeight);
    EXPECT_LE(210 + kEqualizerAllOne.width, kPageWidth);
    EXPECT_LE(216 + kInstrumentSliderBackground.height, 246);
    EXPECT_LE(22 + kInstrumentSliderBackground.width, kPageWidth - 11);
    EXPECT_LE(263, kPageHeight);
    EXPECT_LE(242 + kSaveLogButton.height / 2, kPageHeight);
    EXPECT_LE(180 + kSaveLogButton.width, kPageWidth);
    // Main page: slider and its label (15 high, 2 below) inside the page.
    EXPECT_LE(29 + kMainSliderBackground.height + 2 + 15, kPageHeight);
    EXPECT_LE(116 + kMainSliderBackground.width, kPageWidth);
}

} // namespace
