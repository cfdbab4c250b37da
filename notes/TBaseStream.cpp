#include "notes/TBaseStream.h"

#include "notes/TSerial.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>

namespace {

void ThrowNotFinite() { throw std::runtime_error("Cannot write a number that is not finite."); }

} // namespace

TFloatCode EncodeFloat(float x)
{
    if (!std::isfinite(x))
        ThrowNotFinite();
    int e = 0;
    double m = std::frexp(double(x), &e);
    if (e - 1 >= -128)
        return { std::int32_t(std::trunc(std::ldexp(m, 30))), std::int8_t(e - 1) };
    return { std::int32_t(std::trunc(std::ldexp(m, e + 157))), std::int8_t(-128) };
}

float DecodeFloat(TFloatCode code)
{
    double value = std::ldexp(double(code.Mantissa), int(code.Exponent) - 29);
    // Beyond the float range the value is an infinity rather than an undefined conversion.
    if (value > FLT_MAX)
        return HUGE_VALF;
    if (value < -FLT_MAX)
        return -HUGE_VALF;
    return float(value);
}

TDoubleCode EncodeDouble(double x)
{
    if (!std::isfinite(x))
        ThrowNotFinite();
    int e = 0;
    double m = std::frexp(x, &e);
    if (e - 1 >= -32705)
        return { std::int64_t(std::trunc(std::ldexp(m, 62))), std::int16_t(e - 1) };
    return { std::int64_t(std::trunc(std::ldexp(m, e + 32766))), std::int16_t(-32705) };
}

double DecodeDouble(TDoubleCode code)
{
    return std::ldexp(double(code.Mantissa), int(code.Exponent) - 61);
}

TBaseStream::TBaseStream() = default;

TBaseStream::~TBaseStream() = default;

TStreamPos TBaseStream::BytesLeft()
{
    TStreamPos left = GetSize() - GetPos();
    return left > 0 ? left : 0;
}

void TBaseStream::ThrowReadError() { throw std::runtime_error(ReadErrorMessage); }

char TBaseStream::ReadByte()
{
    char c = 0;
    if (!PopData(c))
        ThrowReadError();
    return c;
}

TBaseStream& TBaseStream::operator<<(unsigned char v)
{
    PushData(char(v));
    return *this;
}

TBaseStream& TBaseStream::operator<<(unsigned short v)
{
    PushData(char(v >> 8));
    PushData(char(v));
    return *this;
}

TBaseStream& TBaseStream::operator<<(unsigned int v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        PushData(char(v >> shift));
    return *this;
}

TBaseStream& TBaseStream::operator<<(unsigned long long v)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        PushData(char(v >> shift));
    return *this;
}

TBaseStream& TBaseStream::operator<<(float v)
{
    TFloatCode code = EncodeFloat(v);
    return *this << std::uint32_t(code.Mantissa) << std::uint8_t(code.Exponent);
}

TBaseStream& TBaseStream::operator<<(double v)
{
    TDoubleCode code = EncodeDouble(v);
    return *this << static_cast<unsigned long long>(code.Mantissa)
                 << std::uint16_t(code.Exponent);
}

TBaseStream& TBaseStream::operator<<(const std::string& v)
{
    if (v.size() > 0xFFFFFFFFu)
        throw std::runtime_error("Cannot write a text longer than 4 GiB.");
    *this << std::uint32_t(v.size());
    for (char c : v)
        PushData(c);
    return *this;
}

TBaseStream& TBaseStream::operator>>(unsigned char& v)
{
    v = static_cast<unsigned char>(ReadByte());
    return *this;
}

TBaseStream& TBaseStream::operator>>(unsigned short& v)
{
    v = 0;
    for (int i = 0; i < 2; ++i)
        v = static_cast<unsigned short>((v << 8) | static_cast<unsigned char>(ReadByte()));
    return *this;
}

TBaseStream& TBaseStream::operator>>(unsigned int& v)
{
    v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(ReadByte());
    return *this;
}

TBaseStream& TBaseStream::operator>>(unsigned long long& v)
{
    v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | static_cast<unsigned char>(ReadByte());
    return *this;
}

TBaseStream& TBaseStream::operator>>(float& v)
{
    std::uint32_t mantissa = 0;
    std::uint8_t exponent = 0;
    *this >> mantissa >> exponent;
    v = DecodeFloat({ std::int32_t(mantissa), std::int8_t(exponent) });
    return *this;
}

TBaseStream& TBaseStream::operator>>(double& v)
{
    unsigned long long mantissa = 0;
    std::uint16_t exponent = 0;
    *this >> mantissa >> exponent;
    v = DecodeDouble({ std::int64_t(mantissa), std::int16_t(exponent) });
    return *this;
}

TBaseStream& TBaseStream::operator>>(std::string& v)
{
    std::uint32_t length = 0;
    *this >> length;
    if (TStreamPos(length) > BytesLeft())
        ThrowReadError();
    v.resize(length);
    for (std::uint32_t i = 0; i < length; ++i)
        v[i] = ReadByte();
    return *this;
}
