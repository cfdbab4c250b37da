// The early start: with a look-ahead shorter than the time the detector takes to decide a note
// and the frames that confirm it, a note goes out after it started. A live host must play it
// then, but the outputs that can place a note in the past (the plug-in's recording, a host that
// takes exact dates) learn how much earlier it began and date it there.

#include "cleanup/StreamingCleanup.h"

#include <algorithm>

std::int32_t StreamingCleanup::earlyStart(
    int key, const Note& n, std::int64_t output) const noexcept
{
    if (earlyStartLimit <= 0)
        return 0;
    // Where the note began as the onset correction dates it, but never back to the key's
    // previous note, which must end first.
    const Key& k = keys[static_cast<std::size_t>(key)];
    const std::int64_t start = std::max({ n.begin, k.lastOff + 1, output - earlyStartLimit });
    return output > start ? static_cast<std::int32_t>((output - start) * frameLength) : 0;
}
