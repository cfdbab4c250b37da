#pragma once

#include "notes/TPtr.h"

#include <cstdint>
#include <list>
#include <string>
#include <utility>

class TSerial;

// Position and size of a stream in bytes.
using TStreamPos = std::int64_t;

// An abstract byte stream with typed operators that always use one byte order, most
// significant byte first, so the bytes do not depend on the machine.
//
// Widths are fixed by the operand type: unsigned char 1 byte, unsigned short 2, unsigned int
// (std::uint32_t, the format's "unsigned long") 4, unsigned long long 8, float 5, double 10,
// std::string a 4-byte length and the bytes. Every other operand type (int, char, bool, and
// unsigned long, whose width differs between machines) does not compile: cast to the width
// the format wants. Signed fields go through the unsigned type of their width.
//
// Reads throw std::runtime_error("Can't read byte from stream.") at the end of the data; a
// multi-byte read that fails part way leaves the target partly assembled. One thread.
class TBaseStream {
public:
    TBaseStream();
    virtual ~TBaseStream();
    TBaseStream(const TBaseStream&) = delete;
    TBaseStream& operator=(const TBaseStream&) = delete;

    virtual void PushData(char c) = 0;
    // Reads one byte; false at the end of the data.
    virtual bool PopData(char& c) = 0;
    virtual TStreamPos GetPos() = 0;
    virtual void SetPos(TStreamPos p) = 0;
    virtual TStreamPos GetSize() = 0;
    virtual void Rewind() = 0;
    virtual void Forward() = 0;
    virtual bool Eof() = 0;

    // Bytes between the position and the end of the data (0 when past it). Readers compare
    // lengths and counts from the data with it before allocating anything for them.
    TStreamPos BytesLeft();

    [[noreturn]] static void ThrowReadError();

    TBaseStream& operator<<(unsigned char v);
    TBaseStream& operator<<(unsigned short v);
    TBaseStream& operator<<(unsigned int v);
    TBaseStream& operator<<(unsigned long long v);
    // 5 bytes: signed 32-bit mantissa, signed 8-bit exponent. Throws std::runtime_error for a
    // value that is not finite (the encoding has none).
    TBaseStream& operator<<(float v);
    // 10 bytes: signed 64-bit mantissa, signed 16-bit exponent. Throws for a value that is
    // not finite.
    TBaseStream& operator<<(double v);
    TBaseStream& operator<<(const std::string& v);
    template <class T>
    TBaseStream& operator<<(const T&) = delete;

    TBaseStream& operator>>(unsigned char& v);
    TBaseStream& operator>>(unsigned short& v);
    TBaseStream& operator>>(unsigned int& v);
    TBaseStream& operator>>(unsigned long long& v);
    TBaseStream& operator>>(float& v);
    TBaseStream& operator>>(double& v);
    // A length larger than the bytes left is a read error, not an allocation.
    TBaseStream& operator>>(std::string& v);
    template <class T>
    TBaseStream& operator>>(T&) = delete;

    // Named shared objects that live as long as the stream; nothing in this system adds any.
    std::list<std::pair<std::string, TPtr<TSerial>>> SharedObjects;

private:
    char ReadByte();
};

// The encodings of float and double as (mantissa, exponent), exposed for tests.
struct TFloatCode {
    std::int32_t Mantissa;
    std::int8_t Exponent;
};
struct TDoubleCode {
    std::int64_t Mantissa;
    std::int16_t Exponent;
};
TFloatCode EncodeFloat(float x);
float DecodeFloat(TFloatCode code);
TDoubleCode EncodeDouble(double x);
double DecodeDouble(TDoubleCode code);
