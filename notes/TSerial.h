#pragma once

#include <cstdint>

class TBaseStream;

// The messages of the stream and format layer.
extern const char* const ReadErrorMessage; // "Can't read byte from stream."
extern const char* const SignatureErrorMessage; // "Unknown data format signature"
extern const char* const VersionErrorMessage; // "Unknown data format version"
extern const char* const InvalidFormatMessage; // "Invalid data format"
extern const char* const NewerFormatMessage; // "Cannot read file: newer or incompatible ..."

// Base of the objects that can be written to and read from a byte stream. ReadFrom and
// WriteTo report failures by throwing std::runtime_error with one of the messages above.
class TSerial {
public:
    virtual ~TSerial() = default;
    virtual void ReadFrom(TBaseStream& stream) = 0;
    virtual void WriteTo(TBaseStream& stream) const = 0;

    // Writes the characters of sig, without terminator or length.
    static void WriteSignature(TBaseStream& stream, const char* sig);
    // Reads one byte per character of sig, comparing as it goes; the first mismatch throws
    // "Unknown data format signature".
    static void ReadAndCheckSignature(TBaseStream& stream, const char* sig);
    static void WriteVersion(TBaseStream& stream, std::uint32_t v);
    static std::uint32_t ReadVersion(TBaseStream& stream);
    // Reads the version; above max throws "Unknown data format version".
    static std::uint32_t ReadAndCheckVersion(TBaseStream& stream, std::uint32_t max);
};
