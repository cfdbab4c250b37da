#include "notes/TSerial.h"

#include "notes/TBaseStream.h"

#include <stdexcept>

const char* const ReadErrorMessage = "Can't read byte from stream.";
const char* const SignatureErrorMessage = "Unknown data format signature";
const char* const VersionErrorMessage = "Unknown data format version";
const char* const InvalidFormatMessage = "Invalid data format";
const char* const NewerFormatMessage = "Cannot read file: newer or incompatible file format.";

void TSerial::WriteSignature(TBaseStream& stream, const char* sig)
{
    for (const char* p = sig; *p; ++p)
        stream.PushData(*p);
}

void TSerial::ReadAndCheckSignature(TBaseStream& stream, const char* sig)
{
    for (const char* p = sig; *p; ++p) {
        char c = 0;
        if (!stream.PopData(c))
            TBaseStream::ThrowReadError();
        if (c != *p)
            throw std::runtime_error(SignatureErrorMessage);
    }
}

void TSerial::WriteVersion(TBaseStream& stream, std::uint32_t v) { stream << v; }

std::uint32_t TSerial::ReadVersion(TBaseStream& stream)
{
    std::uint32_t v = 0;
    stream >> v;
    return v;
}

std::uint32_t TSerial::ReadAndCheckVersion(TBaseStream& stream, std::uint32_t max)
{
    std::uint32_t v = ReadVersion(stream);
    if (v > max)
        throw std::runtime_error(VersionErrorMessage);
    return v;
}
