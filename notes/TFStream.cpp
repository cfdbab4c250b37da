#include "notes/TFStream.h"

#include "notes/TSerial.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

TFStream::TFStream(const char* fileName, std::ios_base::openmode mode, int bufferSize)
    : Buffer(std::size_t(std::max(bufferSize, MinBufferSize)))
{
    // Our buffer is the only one: the file stream passes whole buffers straight through.
    File.rdbuf()->pubsetbuf(nullptr, 0);
    File.open(fileName, mode);
}

TFStream::~TFStream()
{
    if (File.is_open()) {
        Flush();
        File.close();
    }
}

bool TFStream::Failed() const { return IoFailed || !File.is_open() || File.fail(); }

void TFStream::Flush()
{
    if (Dirty <= 0)
        return;
    File.clear();
    File.seekp(Base);
    File.write(Buffer.data(), std::streamsize(Dirty));
    if (!File)
        IoFailed = true;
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
    File.read(Buffer.data(), std::streamsize(Buffer.size()));
    Filled = File.gcount();
    // A short read at the end of the file is not an error; a failing device is.
    if (File.bad())
        IoFailed = true;
    File.clear();
}

bool TFStream::Close()
{
    if (!File.is_open())
        return false;
    Flush();
    File.flush();
    if (!File)
        IoFailed = true;
    File.close();
    if (File.fail())
        IoFailed = true;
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

bool TFStream::Load(const char* fileName, TSerial& object, std::string& error)
{
    TFStream stream(fileName, std::ios::in | std::ios::binary, 0x10000);
    if (!stream.IsOpen()) {
        error = std::string("Cannot open file <") + fileName + "> for reading.";
        return false;
    }
    try {
        object.ReadFrom(stream);
    } catch (const std::exception& e) {
        error = std::string(e.what()) + " <" + fileName + ">";
        return false;
    }
    if (stream.Failed()) {
        error = std::string("Reading file <") + fileName + "> is failed.";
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

// Creates a new, empty file beside target with a name no other file has, so the old file
// stays untouched until the new one is complete. Answers the name, empty on failure.
std::string CreateTemporaryBeside(const std::string& target)
{
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".tmp-%d-%08x", int(getpid()), unsigned(random()));
        std::string name = target + suffix;
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // A file replacing an existing one keeps that file's permissions.
            struct stat old;
            if (::stat(target.c_str(), &old) == 0)
                ::fchmod(fd, old.st_mode & 07777);
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}

// The file a save replaces: the target of a symbolic link rather than the link itself.
std::string ResolveTarget(const char* fileName)
{
    struct stat link;
    if (::lstat(fileName, &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = ::realpath(fileName, nullptr)) {
            std::string target(resolved);
            std::free(resolved);
            return target;
        }
    }
    return fileName;
}

bool SyncFile(const std::string& name)
{
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

bool TFStream::SaveWith(
    const char* fileName, const std::function<void(TBaseStream&)>& write, std::string& error)
{
    const std::string target = ResolveTarget(fileName);
    const std::string temporary = CreateTemporaryBeside(target);
    if (temporary.empty()) {
        error = std::string("Cannot open file <") + fileName + "> for writing.";
        return false;
    }
    bool written = false;
    {
        TFStream stream(
            temporary.c_str(), std::ios::out | std::ios::trunc | std::ios::binary, 0x10000);
        if (!stream.IsOpen()) {
            std::remove(temporary.c_str());
            error = std::string("Cannot open file <") + fileName + "> for writing.";
            return false;
        }
        try {
            write(stream);
        } catch (const std::exception& e) {
            stream.Dirty = 0; // nothing of a failed write is worth writing back
            stream.File.close();
            std::remove(temporary.c_str());
            error = std::string(e.what()) + " <" + fileName + ">";
            return false;
        }
        // The last buffer is written back and closed here, so its failure is seen too.
        written = stream.Close();
    }
    if (!written || !SyncFile(temporary) || std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = std::string("Writing file <") + fileName + "> is failed.";
        return false;
    }
    error.clear();
    return true;
}
