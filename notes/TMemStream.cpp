/*
 * Byte access over the caller's array: writes overwrite or grow it, reads stop at its end, and
 * positions are clamped.
 */
#include "notes/TMemStream.h"

void TMemStream::PushData(char c)
{
    if (TStreamPos(Bytes.size()) < Position + 1)
        Bytes.resize(std::size_t(Position + 1));
    Bytes[std::size_t(Position)] = c;
    ++Position;
}

bool TMemStream::PopData(char& c)
{
    if (Position >= TStreamPos(Bytes.size()))
        return false;
    c = Bytes[std::size_t(Position)];
    ++Position;
    return true;
}

void TMemStream::SetPos(TStreamPos p)
{
    TStreamPos size = TStreamPos(Bytes.size());
    // For size 8, -3 gives 0 and 12 gives 8.
    Position = p < 0 ? 0 : (p > size ? size : p);
}
