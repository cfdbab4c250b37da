#pragma once

// Every image of the editor: its resource number (the file is bmp%05d.png in the bundle's
// Contents/Resources) and its size in pixels. The sizes decide the layout of the window and
// its pages, so they live here, in one place; make_images draws each image at this size.
//
// Fixed points of the layout that the sizes are chosen around (window coordinates): page
// buttons at y 15 (x 20, 92, 164, 236), help button at (338, 15), the page area from y 38,
// the level display at (269, 48) to (389, 300).
namespace EditorImages {

struct ImageSpec {
    int id;
    int width;
    int height;
};

// Window and header.
constexpr ImageSpec kWindowBackground { 103, 400, 312 };
// Header buttons: two states (off above on, or released above pressed), each 20 high.
constexpr int kHeaderButtonHeight = 20;
constexpr ImageSpec kOptionsPageButton { 114, 68, 2 * kHeaderButtonHeight };
constexpr ImageSpec kAboutPageButton { 115, 68, 2 * kHeaderButtonHeight };
constexpr ImageSpec kEqualizerPageButton { 116, 68, 2 * kHeaderButtonHeight };
constexpr ImageSpec kMainPageButton { 117, 68, 2 * kHeaderButtonHeight };
constexpr ImageSpec kHelpButton { 133, 51, 2 * kHeaderButtonHeight };

// The page area (every page background has this size): left of the level display.
constexpr int kPageTop = 38;
constexpr int kPageWidth = 264;
constexpr int kPageHeight = 266;
constexpr ImageSpec kMainPage { 113, kPageWidth, kPageHeight };
constexpr ImageSpec kEqualizerPage { 118, kPageWidth, kPageHeight };
constexpr ImageSpec kOptionsPage { 128, kPageWidth, kPageHeight };
constexpr ImageSpec kAboutPage { 135, kPageWidth, kPageHeight };

// Main page: the three vertical sliders.
constexpr ImageSpec kMainSliderBackground { 104, 34, 196 };
constexpr ImageSpec kMainSliderHandle { 105, 32, 18 };

// Options page.
constexpr ImageSpec kInstrumentSliderBackground { 111, 231, 26 };
constexpr ImageSpec kInstrumentSliderHandle { 112, 16, 26 };
// On/off switches: off above on, each 18 high.
constexpr int kSwitchHeight = 18;
constexpr ImageSpec kHostOutputButton { 121, 219, 2 * kSwitchHeight };
constexpr ImageSpec kFileOutputButton { 122, 219, 2 * kSwitchHeight };
constexpr ImageSpec kDeviceOutputButton { 123, 219, 2 * kSwitchHeight };
// The clean-up switch shares its row with the look-ahead menu: it leaves out the "on"/"off"
// word of the wider switches, whose knob says it too.
constexpr ImageSpec kCleanupButton { 127, 96, 2 * kSwitchHeight };
// What the host does with the plug-in's MIDI: it asked for it; it takes none; it did not say.
constexpr ImageSpec kHostMessageAsked { 124, 219, 22 };
constexpr ImageSpec kHostMessageNoMidi { 125, 219, 22 };
constexpr ImageSpec kHostMessageUnknown { 126, 219, 22 };

// Equalizer page: set every channel to 0, 0.5 or 1 (released above pressed).
constexpr ImageSpec kEqualizerAllZero { 130, 50, 40 };
constexpr ImageSpec kEqualizerAllHalf { 131, 50, 40 };
constexpr ImageSpec kEqualizerAllOne { 132, 50, 40 };

// About page: save the diagnostic log (released above pressed).
constexpr ImageSpec kSaveLogButton { 119, 76, 40 };

// The level display's place in the window (drawn by the plug-in, framed by the background).
constexpr int kLevelLeft = 269;
constexpr int kLevelTop = 48;
constexpr int kLevelRight = 389;
constexpr int kLevelBottom = 300;

// The equalizer control's place on its page and the page buttons' row, for the pictures
// drawn under them (page coordinates).
constexpr int kEqualizerLeft = 7;
constexpr int kEqualizerTop = 10;
constexpr int kEqualizerRight = 260;
constexpr int kEqualizerBottom = kPageHeight - 47;

constexpr ImageSpec kAllImages[] = { kWindowBackground, kOptionsPageButton, kAboutPageButton,
    kEqualizerPageButton, kMainPageButton, kHelpButton, kMainPage, kEqualizerPage, kOptionsPage,
    kAboutPage, kMainSliderBackground, kMainSliderHandle, kInstrumentSliderBackground,
    kInstrumentSliderHandle, kHostOutputButton, kFileOutputButton, kDeviceOutputButton,
    kCleanupButton,
    kHostMessageAsked, kHostMessageNoMidi, kHostMessageUnknown, kEqualizerAllZero,
    kEqualizerAllHalf, kEqualizerAllOne, kSaveLogButton };

} // namespace EditorImages
