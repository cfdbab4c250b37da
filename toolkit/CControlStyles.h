#pragma once

// Style bits of the controls.
enum CControlStyle : long {
    kHorizontal = 1 << 0,
    kVertical = 1 << 1,
    kShadowText = 1 << 2,
    kLeft = 1 << 3, // slider: the minimum at the left
    kRight = 1 << 4, // slider: the minimum at the right
    kTop = 1 << 5, // slider: the minimum at the top
    kBottom = 1 << 6, // slider: the minimum at the bottom
    k3DIn = 1 << 7,
    k3DOut = 1 << 8,
    kPopupStyle = 1 << 9, // option menu: the menu opens at the control's top edge
    kCheckStyle = 1 << 10, // option menu: the current entry is shown checked
    kNoTextStyle = 1 << 11,
    kNoDrawStyle = 1 << 12,
};

// Option menu: each chosen entry toggles its own check mark.
constexpr long kMultipleCheckStyle = kHorizontal;
