#pragma once

#include "core/CTAVIguivst.h"

// The finished effect with its outputs and 93 parameters.
using CTAVIguivstExBase = CTAVIguivst;

// The most derived effect, the one the entry function creates: it installs the recognition
// hook, which converts every block to 16-bit samples, counts silent blocks (suspending the
// effect on silence) and hands every block with sound to the detector.
class CTAVIguivstEx : public CTAVIguivstExBase {
public:
    explicit CTAVIguivstEx(audioMasterCallback audioMaster);

    // Audio thread, called by both audio entries with every block before it passes through.
    void recognize(const float* samples, long n) noexcept override;
};
