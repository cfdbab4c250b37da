// The typed stream operators: pinned bytes, the float and double encodings, read errors.

#include "notes/TMemStream.h"
#include "notes/TSerial.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Converts to unsigned char so bytes above 0x7F compare equal to the expected lists whether char
// is signed or not.
std::vector<unsigned char> Bytes(const std::vector<char>& data) { return { data.begin(), data.end() }; }

// Serializes one value through operator<< into a fresh buffer and returns exactly the bytes
// written.
template <class T>
std::vector<unsigned char> Written(const T& value)
{
    std::vector<char> data;
    TMemStream stream(data);
    stream << value;
    return Bytes(data);
}

// Runs read on a stream over its own copy of data and returns the runtime_error message, or "no
// error". Other exception types pass through. The captureless lambdas at the call sites convert to
// this function pointer.
std::string ReadErrorOf(std::vector<char> data, void (*read)(TBaseStream&))
{
    TMemStream stream(data);
    try {
        read(stream);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(TBaseStream, WritesIntegersMostSignificantByteFirst)
{
    using B = std::vector<unsigned char>;
    // Integers of every width are written big-endian, with no padding.
    EXPECT_EQ(Written(std::uint32_t(0x12345678)), B({ 0x12, 0x34, 0x56, 0x78 }));
    EXPECT_EQ(Written(std::uint8_t(0xAB)), B({ 0xAB }));
    EXPECT_EQ(Written(std::uint16_t(0xBEEF)), B({ 0xBE, 0xEF }));
    EXPECT_EQ(Written(0x0102030405060708ull), B({ 1, 2, 3, 4, 5, 6, 7, 8 }));
    // A string is a four-byte big-endian length followed by its raw bytes, with no terminator.
    EXPECT_EQ(Written(std::string()), B({ 0, 0, 0, 0 }));
    EXPECT_EQ(Written(std::string("ab")), B({ 0, 0, 0, 2, 'a', 'b' }));
    // 120.0 = 0.9375 * 2^7; 0.0 is a zero mantissa with exponent -1.
    EXPECT_EQ(Written(120.0), B({ 0x3C, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x06 }));
    EXPECT_EQ(Written(0.0), B({ 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF }));
    // A double takes ten bytes, eight of mantissa and two of exponent; a float takes five, four
    // and one.
    EXPECT_EQ(Written(1.0f), B({ 0x20, 0, 0, 0, 0x00 }));

    std::vector<char> data;
    TMemStream stream(data);
    // A signature is written as its bare characters, with no length prefix, so a six-character
    // name gives six bytes.
    TSerial::WriteSignature(stream, "TNotes");
    EXPECT_EQ(Bytes(data), B({ 0x54, 0x4E, 0x6F, 0x74, 0x65, 0x73 }));
}

TEST(TBaseStream, ReadsWhatItWrote)
{
    std::vector<char> data = { 0x12, 0x34, 0x56, 0x78 };
    TMemStream in(data);
    std::uint32_t word = 0;
    in >> word;
    EXPECT_EQ(word, 0x12345678u);

    std::vector<char> buffer;
    TMemStream stream(buffer);
    // The embedded NUL survives because the length prefix, not a terminator, bounds the string.
    const std::string text("h\0llo", 5);
    stream << std::uint8_t(200) << std::uint16_t(65535) << std::uint32_t(0xFFFFFFFF)
           << 0xFEDCBA9876543210ull << text << -2.5 << 3.25f;
    stream.Rewind();
    std::uint8_t b = 0;
    std::uint16_t s = 0;
    std::uint32_t l = 0;
    unsigned long long ll = 0;
    std::string t;
    double d = 0;
    float f = 0;
    // Nothing in the data tags its type, so reads must follow the exact order and widths of the
    // writes.
    stream >> b >> s >> l >> ll >> t >> d >> f;
    EXPECT_EQ(b, 200);
    EXPECT_EQ(s, 65535);
    EXPECT_EQ(l, 0xFFFFFFFFu);
    EXPECT_EQ(ll, 0xFEDCBA9876543210ull);
    EXPECT_EQ(t, text);
    EXPECT_EQ(d, -2.5);
    EXPECT_EQ(f, 3.25f);
    // Eof is true only once every written byte has been consumed.
    EXPECT_TRUE(stream.Eof());
}

TEST(TBaseStream, EncodesDoublesExactlyAndFloatsToThirtyBits)
{
    const double doubles[] = { 1.0, -1.0, 0.1, 1e300, -1e-300, DBL_MIN, DBL_MAX, -DBL_MAX,
        std::numeric_limits<double>::denorm_min(), 5e-324, 123456.789 };
    for (double x : doubles) {
        TDoubleCode code = EncodeDouble(x);
        // 62 bits of mantissa: the 53 of a double survive untouched.
        EXPECT_EQ(DecodeDouble(code), x) << x;
    }
    const float floats[] = { 1.0f, -0.75f, 0.1f, FLT_MAX, -FLT_MIN, 3.0e-39f,
        std::numeric_limits<float>::denorm_min(), 1.5e-45f };
    for (float x : floats)
        EXPECT_EQ(DecodeFloat(EncodeFloat(x)), x) << x;
    // A float below 2^-128 takes the shared smallest exponent.
    TFloatCode tiny = EncodeFloat(std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(tiny.Exponent, -128);
    EXPECT_EQ(tiny.Mantissa, 1 << 8);
    EXPECT_EQ(EncodeDouble(0.0).Exponent, -1);
    EXPECT_EQ(EncodeDouble(0.0).Mantissa, 0);
}

TEST(TBaseStream, DecodesAnyBytesWithoutUndefinedConversions)
{
    // Exponents out of the float range decode to infinities and zeros.
    EXPECT_EQ(DecodeFloat({ INT32_MAX, 127 }), HUGE_VALF);
    EXPECT_EQ(DecodeFloat({ INT32_MIN, 127 }), -HUGE_VALF);
    EXPECT_EQ(DecodeFloat({ 1, -128 }), std::ldexp(1.0f, -157));
    EXPECT_EQ(DecodeDouble({ INT64_MAX, 32767 }), HUGE_VAL);
    EXPECT_EQ(DecodeDouble({ INT64_MIN, -32768 }), -0.0);
}

TEST(TBaseStream, RefusesToWriteNumbersThatAreNotFinite)
{
    std::vector<char> data;
    TMemStream stream(data);
    // Infinities and NaN throw instead of producing bytes; a later read could not tell them apart
    // from finite values.
    EXPECT_THROW(stream << std::numeric_limits<double>::infinity(), std::runtime_error);
    EXPECT_THROW(stream << std::numeric_limits<double>::quiet_NaN(), std::runtime_error);
    EXPECT_THROW(stream << std::numeric_limits<float>::infinity(), std::runtime_error);
}

TEST(TBaseStream, ThrowsTheReadErrorAtTheEndOfTheData)
{
    const std::string message = "Can't read byte from stream.";
    // Each case is one byte short: three bytes for a four-byte integer, none for a byte, nine for
    // a ten-byte double, and one for a string whose prefix says two.
    EXPECT_EQ(ReadErrorOf({ 1, 2, 3 }, [](TBaseStream& s) { std::uint32_t v; s >> v; }), message);
    EXPECT_EQ(ReadErrorOf({}, [](TBaseStream& s) { std::uint8_t v; s >> v; }), message);
    EXPECT_EQ(ReadErrorOf({ 0, 0, 0, 0, 0, 0, 0, 0, 0 }, [](TBaseStream& s) { double v; s >> v; }),
        message);
    // A length longer than the data is refused before anything is allocated for it.
    EXPECT_EQ(ReadErrorOf({ char(0xFF), char(0xFF), char(0xFF), char(0xF0), 'a' },
                  [](TBaseStream& s) { std::string v; s >> v; }),
        message);
    EXPECT_EQ(ReadErrorOf({ 0, 0, 0, 2, 'a' }, [](TBaseStream& s) { std::string v; s >> v; }), message);
}

TEST(TSerial, ChecksSignaturesAndVersions)
{
    EXPECT_EQ(ReadErrorOf({ 'T', 'N', 'o', 't', 'e', 's' },
                  [](TBaseStream& s) { TSerial::ReadAndCheckSignature(s, "TNotes"); }),
        "no error");
    std::vector<char> wrong = { 'T', 'N', 'x', 't', 'e', 's' };
    TMemStream stream(wrong);
    EXPECT_THROW(
        {
            try {
                TSerial::ReadAndCheckSignature(stream, "TNotes");
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Unknown data format signature");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(stream.GetPos(), 3); // the bytes read up to the mismatch are consumed
    // Data that ends partway through a signature gives the byte-read error, not the signature
    // error.
    EXPECT_EQ(ReadErrorOf({ 'T' }, [](TBaseStream& s) { TSerial::ReadAndCheckSignature(s, "TN"); }),
        "Can't read byte from stream.");

    // Version 3 against 3 is accepted and returned; version 4 against 3 is refused.
    EXPECT_EQ(ReadErrorOf({ 0, 0, 0, 3 },
                  [](TBaseStream& s) { EXPECT_EQ(TSerial::ReadAndCheckVersion(s, 3), 3u); }),
        "no error");
    EXPECT_EQ(ReadErrorOf({ 0, 0, 0, 4 }, [](TBaseStream& s) { TSerial::ReadAndCheckVersion(s, 3); }),
        "Unknown data format version");
}

TEST(TMemStream, GrowsOnWriteAndClampsItsPosition)
{
    std::vector<char> data = { 'a', 'b' };
    TMemStream stream(data);
    EXPECT_EQ(stream.GetSize(), 2);
    // SetPos clamps to the range 0 to size, so 10 becomes 2 here and -5 becomes 0 below.
    stream.SetPos(10);
    EXPECT_EQ(stream.GetPos(), 2);
    EXPECT_TRUE(stream.Eof());
    // At the end PushData appends. Elsewhere, as with 'z' at position 0, it overwrites in place.
    stream.PushData('c');
    EXPECT_EQ(data, std::vector<char>({ 'a', 'b', 'c' }));
    stream.SetPos(-5);
    EXPECT_EQ(stream.GetPos(), 0);
    stream.PushData('z');
    EXPECT_EQ(data, std::vector<char>({ 'z', 'b', 'c' }));
    stream.Forward();
    char c = 0;
    // At the end PopData returns false and does not throw, unlike operator>>.
    EXPECT_FALSE(stream.PopData(c));
    EXPECT_EQ(stream.BytesLeft(), 0);
    stream.Rewind();
    EXPECT_EQ(stream.BytesLeft(), 3);
}

} // namespace
