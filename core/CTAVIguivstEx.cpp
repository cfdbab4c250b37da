#include "core/CTAVIguivstEx.h"

CTAVIguivstEx::CTAVIguivstEx(audioMasterCallback audioMaster)
    : CTAVIguivstExBase(audioMaster, kBaseParamCount)
{
}

void CTAVIguivstEx::recognize(const float* samples, long n) noexcept
{
    recognizeBlock(samples, n);
}
