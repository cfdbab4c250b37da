#include "core/CTAVIguivstEx.h"

CTAVIguivstEx::CTAVIguivstEx(audioMasterCallback audioMaster)
    : CTAVIguivstExBase(audioMaster)
{ }

void CTAVIguivstEx::recognize(const float* samples, long n) noexcept
{
    effect.recognize(samples, n);
}
