#pragma once

// The effect's state as one block of bytes, the chunk VST 2 hosts save with a session or preset
// (effGetChunk) and hand back when they load it (effSetChunk): every parameter's host value and
// the recording's file name, versioned so that a later plug-in can still read it.
//
// Version 2, every number little-endian:
//
//   offset  size  what
//   0       4     the magic bytes "TAVS"
//   4       4     the version, 1 (unsigned)
//   8       4     N, the number of parameters: 97 (unsigned)
//   12      4 N   the N host values in index order (IEEE 754 single precision)
//   12+4N   4     L, the length of the file name in bytes, 1 to 511 (unsigned)
//   16+4N   L     the file name (no terminator, no zero byte)
//   16+4N+L 4     the editor's scale the user chose (IEEE 754 single precision): 0 for none,
//                 else kStateChunkMinScale to kStateChunkMaxScale
//
// and nothing after it. Version 1 (written before the editor could be resized) is the same
// without the scale; it reads as a state with no scale chosen. A reader takes a chunk whole or not
// at all: another magic, another version, another parameter count, a length that runs past the end
// or leaves bytes over, an empty or too long name, a zero byte in it, or a value that is not a
// finite number (NaN, infinity) or a scale out of its range refuse the whole chunk. A later version
// that adds parameters gives the chunk a new version number and keeps reading this one.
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
    float editorScale = 0.0f; // the editor's scale the user chose; 0: none
};

inline constexpr char kStateChunkMagic[4] = { 'T', 'A', 'V', 'S' };
inline constexpr std::uint32_t kStateChunkVersion = 2;
inline constexpr float kStateChunkMinScale = 0.5f;
inline constexpr float kStateChunkMaxScale = 8.0f;
// The longest file name a chunk carries: the effect's name buffer less its terminator.
inline constexpr std::size_t kStateChunkMaxName = 511;

// The bytes of `state` (its name cut to kStateChunkMaxName bytes).
std::vector<unsigned char> writeStateChunk(const StateChunk& state);

// The state `size` bytes at `data` hold, or nothing when they are not a chunk of version 1 or
// 2 as described above; `why` (when given) then says what was wrong.
std::optional<StateChunk> readStateChunk(
    const void* data, std::size_t size, std::string* why = nullptr);
