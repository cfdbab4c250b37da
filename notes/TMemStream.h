#pragma once

#include "notes/TBaseStream.h"

#include <vector>

// A stream over a byte array that the caller owns and keeps alive. Writing past the end
// lengthens the array; the position stays within 0 .. size.
class TMemStream : public TBaseStream {
public:
    explicit TMemStream(std::vector<char>& bytes)
        : Bytes(bytes)
    {
    }

    void PushData(char c) override;
    bool PopData(char& c) override;
    TStreamPos GetPos() override { return Position; }
    void SetPos(TStreamPos p) override;
    TStreamPos GetSize() override { return TStreamPos(Bytes.size()); }
    void Rewind() override { Position = 0; }
    void Forward() override { Position = TStreamPos(Bytes.size()); }
    bool Eof() override { return Position == TStreamPos(Bytes.size()); }

private:
    std::vector<char>& Bytes;
    TStreamPos Position = 0;
};
