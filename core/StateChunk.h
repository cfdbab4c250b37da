#pragma once

// The effect's state as one block of bytes, the chunk VST 2 hosts save with a session or preset
// (effGetChunk) and hand back when they load it (effSetChunk): every parameter's host value and
// the recording's file name, versioned so that a later plug-in can still read it.
//
// Version 1, every number little-endian:
//
//   offset  size  what
//   0       4     the magic bytes "TAVS"
//   4       4     the version, 1 (unsigned)
//   8       4     N, the number of parameters: 97 (unsigned)
//   12      4 N   the N host values in index order (IEEE 754 single precision)
//   12+4N   4     L, the length of the file name in bytes, 1 to 511 (unsigned)
//   16+4N   L     the file name (no terminator, no zero byte)
//
// and nothing after it. A reader takes a chunk whole or not at all: another magic, another
// version, another parameter count, a length that runs past the end or leaves bytes over, an
// empty or too long name, a zero byte in it, or a value that is not a finite number (NaN,
// infinity) refuse the whole chunk. A later version that adds parameters gives the chunk a new
// version number and keeps reading this one.
//
// Pure functions: any thread.

#include "core/ParameterTable.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct StateChunk {
    std::array<float, kNumParams> values {}; // host values, by parameter index
    std::string fileName; // the recording's file
};

inline constexpr char kStateChunkMagic[4] = { 'T', 'A', 'V', 'S' };
inline constexpr std::uint32_t kStateChunkVersion = 1;
// The longest file name a chunk carries: the effect's name buffer less its terminator.
inline constexpr std::size_t kStateChunkMaxName = 511;

// The bytes of `state` (its name cut to kStateChunkMaxName bytes).
std::vector<unsigned char> writeStateChunk(const StateChunk& state);

// The state `size` bytes at `data` hold, or nothing when they are not a chunk of this version
// as described above; `why` (when given) then says what was wrong.
std::optional<StateChunk> readStateChunk(
    const void* data, std::size_t size, std::string* why = nullptr);
