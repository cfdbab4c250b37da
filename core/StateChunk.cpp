#include "core/StateChunk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

constexpr std::size_t kHeaderSize = 12; // magic, version, parameter count

void putU32(std::vector<unsigned char>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

std::uint32_t getU32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8
        | static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint32_t bitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatOf(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::optional<StateChunk> refuse(std::string* why, std::string reason)
{
    if (why)
        *why = std::move(reason);
    return std::nullopt;
}

} // namespace

std::vector<unsigned char> writeStateChunk(const StateChunk& state)
{
    const std::size_t nameLength
        = state.fileName.size() < kStateChunkMaxName ? state.fileName.size() : kStateChunkMaxName;
    std::vector<unsigned char> out;
    out.reserve(kHeaderSize + 4 * kNumParams + 4 + nameLength + 4);
    out.insert(out.end(), std::begin(kStateChunkMagic), std::end(kStateChunkMagic));
    putU32(out, kStateChunkVersion);
    putU32(out, static_cast<std::uint32_t>(kNumParams));
    for (float value : state.values)
        putU32(out, bitsOf(value));
    putU32(out, static_cast<std::uint32_t>(nameLength));
    out.insert(out.end(), state.fileName.begin(),
        state.fileName.begin() + static_cast<std::ptrdiff_t>(nameLength));
    putU32(out, bitsOf(state.editorScale));
    return out;
}

std::optional<StateChunk> readStateChunk(const void* data, std::size_t size, std::string* why)
{
    if (!data)
        return refuse(why, "no data");
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (size < kHeaderSize)
        return refuse(why, "shorter than its header (" + std::to_string(size) + " bytes)");
    if (std::memcmp(bytes, kStateChunkMagic, sizeof kStateChunkMagic) != 0)
        return refuse(why, "not a TAVI state (wrong magic bytes)");
    const std::uint32_t version = getU32(bytes + 4);
    if (version != 1 && version != kStateChunkVersion)
        return refuse(why, "version " + std::to_string(version)
                + ", this plug-in reads versions 1 to " + std::to_string(kStateChunkVersion));
    const std::size_t scaleSize = version >= 2 ? 4 : 0;
    const std::uint32_t count = getU32(bytes + 8);
    if (count != static_cast<std::uint32_t>(kNumParams))
        return refuse(why, std::to_string(count) + " parameters instead of "
                + std::to_string(kNumParams));
    // From here on every length is checked against what is left, never added up first.
    std::size_t at = kHeaderSize;
    if (size - at < 4u * kNumParams + 4u)
        return refuse(why, "ends inside the parameter values (" + std::to_string(size) + " bytes)");
    StateChunk state;
    for (std::size_t i = 0; i < kNumParams; ++i, at += 4) {
        const float value = floatOf(getU32(bytes + at));
        if (!std::isfinite(value))
            return refuse(why, "parameter " + std::to_string(i) + " is not a finite number");
        state.values[i] = value;
    }
    const std::uint32_t nameLength = getU32(bytes + at);
    at += 4;
    if (nameLength == 0 || nameLength > kStateChunkMaxName)
        return refuse(why, "a file name of " + std::to_string(nameLength) + " bytes");
    if (size - at != nameLength + scaleSize)
        return refuse(why, "a file name of " + std::to_string(nameLength) + " bytes where "
                + std::to_string(size - at - std::min(size - at, scaleSize)) + " are left");
    const char* name = reinterpret_cast<const char*>(bytes + at);
    if (std::memchr(name, '\0', nameLength))
        return refuse(why, "a zero byte inside the file name");
    state.fileName.assign(name, nameLength);
    at += nameLength;
    if (scaleSize > 0) {
        const float scale = floatOf(getU32(bytes + at));
        if (scale != 0.0f && !(scale >= kStateChunkMinScale && scale <= kStateChunkMaxScale))
            return refuse(why, "an editor scale that is neither 0 nor a scale");
        state.editorScale = scale;
    }
    return state;
}
