#include "notes/TFStream.h"

#include "notes/OutputTarget.h"
#include "notes/TMemStream.h"
#include "notes/TSerial.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TFStream::TFStream(const char* fileName, std::ios_base::openmode mode, int bufferSize)
    : Buffer(std::size_t(std::max(bufferSize, MinBufferSize)))
{
    // Our buffer is the only one: the file stream passes whole buffers straight through.
    File.rdbuf()->pubsetbuf(nullptr, 0);
    errno = 0;
    File.open(fileName, mode);
    if (!File.is_open())
        IoError = errno;
}

TFStream::~TFStream()
{
    if (File.is_open()) {
        Flush();
        File.close();
    }
}

bool TFStream::Failed() const
{
    return IoFailed || !File.is_open() || File.fail();
}

std::string TFStream::FailureReason() const
{
    return IoError != 0 ? std::strerror(IoError) : std::string();
}

void TFStream::NoteFailure()
{
    if (!IoFailed && IoError == 0)
        IoError = errno != 0 ? errno : EIO;
    IoFailed = true;
}

void TFStream::Flush()
{
    if (Dirty <= 0)
        return;
    File.clear();
    File.seekp(Base);
    errno = 0;
    File.write(Buffer.data(), std::streamsize(Dirty));
    if (!File)
        NoteFailure();
    File.clear();
    Dirty = 0;
}

void TFStream::SetBuffer(TStreamPos p)
{
    Flush();
    Base = p;
    Cursor = 0;
    Filled = 0;
    File.clear();
    File.seekg(p);
    if (!File) {
        File.clear();
        return;
    }
    errno = 0;
    File.read(Buffer.data(), std::streamsize(Buffer.size()));
    Filled = File.gcount();
    // A short read at the end of the file is not an error; a failing device (or a folder)
    // is.
    if (File.bad())
        NoteFailure();
    File.clear();
}

bool TFStream::Close()
{
    if (!File.is_open())
        return false;
    Flush();
    errno = 0;
    File.flush();
    if (!File)
        NoteFailure();
    errno = 0;
    File.close();
    if (File.fail())
        NoteFailure();
    return !IoFailed;
}

void TFStream::PushData(char c)
{
    if (Cursor == TStreamPos(Buffer.size())) {
        Flush();
        Base += Cursor;
        Cursor = 0;
        Filled = 0;
    }
    Buffer[std::size_t(Cursor)] = c;
    ++Cursor;
    Filled = std::max(Filled, Cursor);
    Dirty = std::max(Dirty, Cursor);
}

bool TFStream::PopData(char& c)
{
    if (Cursor >= Filled) {
        SetBuffer(Base + Cursor);
        if (Filled == 0)
            return false;
    }
    c = Buffer[std::size_t(Cursor)];
    ++Cursor;
    return true;
}

void TFStream::SetPos(TStreamPos p)
{
    if (p < 0)
        p = 0;
    if (p >= Base && p < Base + Filled) {
        Cursor = p - Base;
        return;
    }
    Flush();
    Base = p;
    Filled = 0;
    Cursor = 0;
}

TStreamPos TFStream::GetSize()
{
    if (!File.is_open())
        return 0;
    // Every read and write seeks first, so moving the file position here is harmless.
    File.clear();
    std::streampos end = File.rdbuf()->pubseekoff(0, std::ios_base::end);
    if (end == std::streampos(-1))
        return 0;
    return TStreamPos(end);
}

void TFStream::Forward() { SetPos(std::max(GetSize(), Base + Filled)); }

bool TFStream::Eof() { return GetPos() >= std::max(GetSize(), Base + Filled); }

namespace {

// " (reason)" when there is one.
std::string Because(const std::string& reason)
{
    return reason.empty() ? std::string() : " (" + reason + ")";
}

} // namespace

bool TFStream::Load(const char* fileName, TSerial& object, std::string& error)
{
    TFStream stream(fileName, std::ios::in | std::ios::binary, 0x10000);
    if (!stream.IsOpen()) {
        error = std::string("Cannot open file <") + fileName + "> for reading."
            + Because(stream.FailureReason());
        return false;
    }
    try {
        object.ReadFrom(stream);
    } catch (const std::exception& e) {
        // The end of the data is the usual cause of a failed read: say where it is.
        std::string reason = stream.FailureReason();
        if (reason.empty() && e.what() == std::string(ReadErrorMessage))
            reason = "the file ends early, after " + std::to_string(stream.GetSize()) + " bytes";
        error = std::string(e.what()) + " <" + fileName + ">" + Because(reason);
        return false;
    }
    if (stream.Failed()) {
        error = std::string("Cannot read file <") + fileName + ">."
            + Because(stream.FailureReason());
        return false;
    }
    error.clear();
    return true;
}

bool TFStream::Save(const char* fileName, const TSerial& object, std::string& error)
{
    return SaveWith(
        fileName, [&object](TBaseStream& stream) { object.WriteTo(stream); }, error);
}

namespace {

// Writes the whole of `bytes` through fd; false with the system's reason.
bool WriteAll(int fd, const std::vector<char>& bytes, std::string& reason)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            reason = std::strerror(written < 0 ? errno : EIO);
            return false;
        }
        done += std::size_t(written);
    }
    return true;
}

// Writes the whole of `bytes` to a device or FIFO, which can be neither replaced nor sought
// in, front to back.
bool WriteThrough(const std::string& path, const std::vector<char>& bytes, const char* fileName,
    std::string& error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("Cannot open file <") + fileName + "> for writing."
            + Because(std::strerror(errno));
        return false;
    }
    std::string reason;
    bool complete = WriteAll(fd, bytes, reason);
    if (::close(fd) != 0 && complete) {
        reason = std::strerror(errno);
        complete = false;
    }
    if (!complete) {
        error = std::string("Cannot write file <") + fileName + ">." + Because(reason);
        return false;
    }
    error.clear();
    return true;
}

// Writes `bytes` into a new file beside the target, through the descriptor it was made with,
// and renames it over the target once it is complete and on the disk.
bool WriteReplacing(const OutputTarget& target, const std::vector<char>& bytes,
    const char* fileName, std::string& error)
{
    std::string reason;
    const TemporaryFile temporary = CreateTemporaryBeside(target, reason);
    if (temporary.path.empty()) {
        error = std::string("Cannot open file <") + fileName + "> for writing." + Because(reason);
        return false;
    }
    bool complete = WriteAll(temporary.descriptor, bytes, reason);
    if (complete && ::fsync(temporary.descriptor) != 0) {
        reason = std::strerror(errno);
        complete = false;
    }
    if (::close(temporary.descriptor) != 0 && complete) {
        reason = std::strerror(errno);
        complete = false;
    }
    if (complete && std::rename(temporary.path.c_str(), target.path.c_str()) != 0) {
        reason = std::strerror(errno);
        complete = false;
    }
    if (!complete) {
        std::remove(temporary.path.c_str());
        error = std::string("Cannot write file <") + fileName + ">." + Because(reason);
        return false;
    }
    error.clear();
    return true;
}

} // namespace

bool TFStream::SaveWith(
    const char* fileName, const std::function<void(TBaseStream&)>& write, std::string& error)
{
    OutputTarget target;
    std::string reason;
    if (!FindOutputTarget(fileName, target, reason)) {
        error = std::string("Cannot open file <") + fileName + "> for writing." + Because(reason);
        return false;
    }
    // The whole file is made in memory first: what reaches the disk is then written in one
    // pass through one descriptor, and nothing of a failed conversion is written at all.
    std::vector<char> bytes;
    TMemStream memory(bytes);
    try {
        write(memory);
    } catch (const std::exception& e) {
        error = std::string(e.what()) + " <" + fileName + ">";
        return false;
    }
    return target.replace ? WriteReplacing(target, bytes, fileName, error)
                          : WriteThrough(target.path, bytes, fileName, error);
}
