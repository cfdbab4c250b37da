#pragma once

#include "core/CTAVI_vst.h"

// The class the editor level adds between the effect core and this one. Until the editor's
// effect class exists, the effect core stands in for it; switch this alias when it lands.
using CTAVIguivstExBase = CTAVI_vst;

// The most derived effect, the one the entry function creates: it installs the recognition
// hook, which converts every block to 16-bit samples, counts silent blocks (suspending the
// effect on silence) and hands every block with sound to the detector.
class CTAVIguivstEx : public CTAVIguivstExBase {
public:
    explicit CTAVIguivstEx(audioMasterCallback audioMaster);

    // Audio thread, called by both audio entries with every block before it passes through.
    void recognize(const float* samples, long n) noexcept override;
};
