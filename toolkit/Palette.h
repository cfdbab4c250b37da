#pragma once

#include "toolkit/CColor.h"

// Every colour of the editor in one place: the images drawn at build time, the pages, the level
// display, the equalizer and the toolkit's own menus and dialogs read them here, so that the
// product looks like one thing and a colour changes in one line.
//
// Text on the page colours keeps a contrast of at least 4.5 : 1 (the WCAG level for normal
// text), so that it reads on a laptop screen in daylight; the level display is dark, so that
// its levels and notes stand out from its ground.
namespace Palette {

// The body: the window's gradient around the pages, the page area, groups on a page and their
// edges.
constexpr CColor kBodyTop { 230, 238, 246, 0 };
constexpr CColor kBodyBottom { 214, 226, 238, 0 };
constexpr CColor kPage { 238, 244, 249, 0 };
constexpr CColor kPanel { 250, 252, 254, 0 };
constexpr CColor kPanelEdge { 200, 216, 230, 0 };
constexpr CColor kNearWhite { 250, 251, 253, 0 }; // never pure white inside keyed images

// Ink: text and lines on the light colours (5.6 : 1 and 4.7 : 1 on kPage), and the darker
// text of menus and dialogs.
constexpr CColor kInk { 44, 102, 141, 0 };
constexpr CColor kInkSoft { 84, 112, 136, 0 };
constexpr CColor kText { 30, 40, 50, 0 };
// A link on a page: an orange dark enough to read (4.6 : 1 on kPage).
constexpr CColor kLink { 176, 86, 0, 0 };

// The header: a vertical gradient, its text, the line under it.
constexpr CColor kHeaderTop { 26, 55, 88, 0 };
constexpr CColor kHeaderBottom { 40, 88, 126, 0 };
constexpr CColor kHeaderText { 205, 222, 236, 0 };
constexpr CColor kHeaderLine { 92, 140, 178, 0 };
// Orange text on the header (the name, the help button): lighter than kOrange, so that it
// reads on the header's lower half too.
constexpr CColor kHeaderOrange { 255, 190, 130, 0 };

// What is on, pressed or sounding, and its darker edge.
constexpr CColor kOrange { 255, 150, 70, 0 };
constexpr CColor kOrangeDeep { 228, 120, 40, 0 };
// Raised surfaces, lit from above: slider handles and push buttons.
constexpr CColor kHandleLight { 247, 250, 252, 0 };
constexpr CColor kHandleShade { 184, 204, 224, 0 };
constexpr CColor kButtonLight { 250, 252, 255, 0 };
constexpr CColor kButtonShade { 217, 230, 242, 0 };
// A switch that is off; a sign that all is well.
constexpr CColor kSwitchOff { 200, 212, 224, 0 };
constexpr CColor kGood { 70, 150, 90, 0 };
// Slider grooves and the level display's frame.
constexpr CColor kGroove { 30, 58, 90, 0 };
// Menus and dialogs.
constexpr CColor kMenuBack { 250, 251, 253, 0 };
constexpr CColor kDialogBack { 236, 242, 248, 0 };
// Value fields (the options page's file name, its menus), light enough for kInk.
constexpr CColor kField { 190, 230, 245, 0 };

// The level display: its ground (level 0) through the loudest level, a note the detector hears
// sounding (orange), a note the plug-in sent (the second colour: far lighter than the orange, so
// that the two differ for every eye), the note names at the Cs and their guide rows.
constexpr CColor kLevelQuiet { 14, 26, 42, 0 };
constexpr CColor kLevelLoud { 96, 184, 255, 0 };
constexpr CColor kSounding = kOrange;
constexpr CColor kSent { 170, 255, 180, 0 };
constexpr CColor kLevelLabel { 214, 226, 238, 0 };
constexpr CColor kLevelGuide { 44, 62, 86, 0 };

// The equalizer: its field (a gradient), the octave lines, the bars and their tops (the curve
// drawn), the bar under the pointer and the read-out of its note and value.
constexpr CColor kFieldTop { 18, 38, 62, 0 };
constexpr CColor kFieldBottom { 30, 58, 90, 0 };
constexpr CColor kGrid { 70, 110, 150, 0 };
constexpr CColor kBar { 64, 128, 176, 0 };
constexpr CColor kBarBlackKey { 48, 100, 142, 0 };
constexpr CColor kBarTop { 255, 214, 64, 0 };
constexpr CColor kBarHover { 150, 206, 255, 0 };
constexpr CColor kReadoutBack { 250, 252, 254, 0 };
constexpr CColor kReadoutText { 30, 40, 50, 0 };

} // namespace Palette
