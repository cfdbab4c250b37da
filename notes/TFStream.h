#pragma once

#include "notes/TBaseStream.h"

#include <fstream>
#include <functional>
#include <ios>
#include <string>
#include <vector>

class TSerial;

// A file with its own write-back buffer, so the byte-at-a-time interface costs one virtual
// call per byte and data moves to and from the file only in whole buffers. Reading and
// writing share the buffer: positions inside the buffered window move the cursor only; a
// position outside it writes the buffer back first.
//
// A stream that failed to open stays usable as an object; check IsOpen() before use. Write
// errors show in Failed(). One thread.
class TFStream : public TBaseStream {
public:
    static constexpr int MinBufferSize = 1024;

    // Opens the file with the standard open mode (add std::ios::binary); buffers of fewer
    // than MinBufferSize bytes are made MinBufferSize.
    TFStream(const char* fileName, std::ios_base::openmode mode, int bufferSize);
    // Writes the buffer back and closes the file.
    ~TFStream() override;

    bool IsOpen() const { return File.is_open(); }
    // True once a read or write of the file failed (or the file is not open).
    bool Failed() const;
    // Why opening, reading or writing failed, as the system says it ("No space left on
    // device"); empty when nothing failed or the system gave no reason.
    std::string FailureReason() const;
    int GetBufferSize() const { return int(Buffer.size()); }

    // Writes back the changed part of the buffer.
    void Flush();
    // Writes back and loads the buffer from file position p.
    void SetBuffer(TStreamPos p);
    // Flush, hand the data to the system and close; true when every write succeeded.
    bool Close();

    void PushData(char c) override;
    bool PopData(char& c) override;
    TStreamPos GetPos() override { return Base + Cursor; }
    void SetPos(TStreamPos p) override;
    // The file's size on disk; bytes still in the buffer are not counted.
    TStreamPos GetSize() override;
    // Rewind goes to the start of the file, Forward to the end of the data.
    void Rewind() override { SetPos(0); }
    void Forward() override;
    bool Eof() override;

    // Reads object from fileName. On failure answers false and error holds the message
    // followed by " <fileName>" (or the open / read failure text), and then, in parentheses,
    // what went wrong when the message alone does not say it: the system's reason, or where
    // the file ends. On success error is empty.
    static bool Load(const char* fileName, TSerial& object, std::string& error);
    // Writes object to fileName through a temporary file in the same folder (made in memory
    // first, then written through the descriptor it was created with) that replaces the old
    // file only once everything was written, so a failed save leaves the old file as it was. A symbolic link is followed to its target; a device or FIFO is written
    // through, never replaced (see OutputTarget); a folder is refused. Errors as for Load.
    static bool Save(const char* fileName, const TSerial& object, std::string& error);
    // The same for any writer (a MIDI file export, for instance).
    static bool SaveWith(const char* fileName, const std::function<void(TBaseStream&)>& write,
        std::string& error);

private:
    std::fstream File;
    std::vector<char> Buffer;
    TStreamPos Base = 0; // file offset of Buffer[0]
    TStreamPos Cursor = 0; // position inside Buffer
    TStreamPos Filled = 0; // valid bytes in Buffer
    TStreamPos Dirty = 0; // bytes of Buffer to write back
    bool IoFailed = false;
    int IoError = 0; // errno of the first failure
    void NoteFailure();
};
