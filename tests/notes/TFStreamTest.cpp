// The buffered file stream and its load and save helpers, on real files.

#include "notes/TFStream.h"
#include "notes/TSerial.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class TFStreamFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own directory named after it. Clearing it first keeps files from an
        // earlier run out of the FilesInDir counts.
        dir = fs::path(TAVI_BINARY_DIR) / "test-files" / "notes"
            / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    std::string Path(const char* name) const { return (dir / name).string(); }
    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }
    static void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Counts every entry in the directory, so a temporary file left by a save makes the count too
    // high.
    int FilesInDir() const { return int(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }

    fs::path dir;
};

// Writes `count` bytes 0, 1, 2, ... and then, if asked, fails.
class Pattern : public TSerial {
public:
    Pattern(int count, bool fail)
        : count(count)
        , fail(fail)
    {
    }
    // Reads until PopData fails, so the whole file is taken. A file of any other length than count
    // throws, which Load reports as its error.
    void ReadFrom(TBaseStream& stream) override
    {
        read.clear();
        char c = 0;
        while (stream.PopData(c))
            read.push_back(c);
        if (int(read.size()) != count)
            throw std::runtime_error("Invalid data format");
    }
    void WriteTo(TBaseStream& stream) const override
    {
        for (int i = 0; i < count; ++i)
            stream.PushData(char(i));
        // The throw comes after all bytes have been pushed, so Save has already written data when
        // the failure hits.
        if (fail)
            throw std::runtime_error("Cannot write a number that is not finite.");
    }
    int count;
    bool fail;
    std::string read;
};

TEST_F(TFStreamFiles, SmallBuffersAreMadeOneKibibyte)
{
    // A requested buffer size of 0 is raised to 1024, while a large request is kept as given.
    TFStream stream(Path("a").c_str(), std::ios::out | std::ios::binary, 0);
    EXPECT_TRUE(stream.IsOpen());
    EXPECT_EQ(stream.GetBufferSize(), 1024);
    TFStream large(Path("b").c_str(), std::ios::out | std::ios::binary, 0x10000);
    EXPECT_EQ(large.GetBufferSize(), 0x10000);
}

TEST_F(TFStreamFiles, WritesAndReadsAcrossManyBuffers)
{
    const int size = 5000;
    {
        TFStream out(Path("data").c_str(), std::ios::out | std::ios::binary, 1000);
        for (int i = 0; i < size; ++i)
            out << std::uint8_t(i * 7);
        // Bytes still in the buffer are not on disk yet.
        EXPECT_EQ(out.GetSize(), 4096);
        EXPECT_EQ(out.GetPos(), size);
    }
    // Destroying the stream writes back the bytes still buffered, so the file ends up with all
    // 5000.
    EXPECT_EQ(fs::file_size(Path("data")), std::uintmax_t(size));
    TFStream in(Path("data").c_str(), std::ios::in | std::ios::binary, 1000);
    EXPECT_EQ(in.GetSize(), size);
    for (int i = 0; i < size; ++i) {
        std::uint8_t b = 0;
        in >> b;
        ASSERT_EQ(b, std::uint8_t(i * 7)) << i;
    }
    EXPECT_TRUE(in.Eof());
    std::uint8_t past = 0;
    // A read past the end throws the same message the memory stream uses.
    try {
        in >> past;
        FAIL() << "read past the end";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Can't read byte from stream.");
    }
    // The caught read error leaves the stream usable: after SetPos the read works and Failed stays
    // false.
    in.SetPos(1234);
    std::uint8_t b = 0;
    in >> b;
    EXPECT_EQ(b, std::uint8_t(1234 * 7));
    EXPECT_FALSE(in.Failed());
}

TEST_F(TFStreamFiles, RewritingInsideTheBufferKeepsTheBytesAfterIt)
{
    {
        TFStream out(Path("f").c_str(), std::ios::out | std::ios::binary, 0);
        out << std::uint32_t(0x11223344) << std::uint32_t(0x55667788);
        // Overwriting inside the bytes already written changes only that byte, and writing at
        // position 8 extends the data by one.
        out.SetPos(1);
        out << std::uint8_t(0xAA);
        out.SetPos(8);
        out << std::uint8_t(0x99);
    }
    EXPECT_EQ(Contents(Path("f")), std::string("\x11\xAA\x33\x44\x55\x66\x77\x88\x99", 9));

    // Outside the buffered window the buffer is written back first.
    {
        TFStream both(Path("f").c_str(), std::ios::in | std::ios::out | std::ios::binary, 0);
        // Moving 2000 bytes out writes back the buffer first; the byte written there makes the
        // file 2001 bytes. The read at position 4 still finds the original 0x55.
        both.SetPos(2000);
        both << std::uint8_t(1);
        both.SetPos(4);
        std::uint8_t b = 0;
        both >> b;
        EXPECT_EQ(b, 0x55);
        EXPECT_EQ(both.GetSize(), 2001);
    }
    EXPECT_EQ(fs::file_size(Path("f")), 2001u);
}

TEST_F(TFStreamFiles, LoadAndSaveReportFailuresWithTheFileName)
{
    // The stale text shows that a successful Save clears error.
    std::string error = "stale";
    Pattern pattern(70000, false);
    ASSERT_TRUE(TFStream::Save(Path("p").c_str(), pattern, error)) << error;
    EXPECT_EQ(error, "");
    Pattern read(70000, false);
    ASSERT_TRUE(TFStream::Load(Path("p").c_str(), read, error)) << error;
    EXPECT_EQ(read.read.size(), 70000u);
    EXPECT_EQ(read.read[69999], char(69999 % 256));

    const std::string missing = Path("missing");
    EXPECT_FALSE(TFStream::Load(missing.c_str(), read, error));
    // Open failures name the path in angle brackets and add the system's error text in
    // parentheses.
    EXPECT_EQ(error, "Cannot open file <" + missing + "> for reading. (No such file or directory)");
    Pattern shorter(10, false);
    // A reader that throws gets its own message followed by the path.
    EXPECT_FALSE(TFStream::Load(Path("p").c_str(), shorter, error));
    EXPECT_EQ(error, "Invalid data format <" + Path("p") + ">");
    const std::string nowhere = Path("no/such/dir/file");
    EXPECT_FALSE(TFStream::Save(nowhere.c_str(), pattern, error));
    EXPECT_EQ(error, "Cannot open file <" + nowhere + "> for writing. (No such file or directory)");
}

TEST_F(TFStreamFiles, AFailedSaveLeavesTheOldFileAsItWas)
{
    const std::string path = Path("keep");
    Write(path, "old contents");
    ::chmod(path.c_str(), 0640);
    std::string error;
    // Fails after more than one buffer was written.
    EXPECT_FALSE(TFStream::Save(path.c_str(), Pattern(200000, true), error));
    EXPECT_EQ(error, "Cannot write a number that is not finite. <" + path + ">");
    EXPECT_EQ(Contents(path), "old contents");
    EXPECT_EQ(FilesInDir(), 1); // no temporary file left behind

    ASSERT_TRUE(TFStream::Save(path.c_str(), Pattern(3, false), error));
    EXPECT_EQ(Contents(path), std::string("\0\1\2", 3));
    EXPECT_EQ(FilesInDir(), 1);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u); // the replaced file's permissions stay
}

TEST_F(TFStreamFiles, SavingThroughASymbolicLinkReplacesItsTarget)
{
    const std::string target = Path("target");
    const std::string link = Path("link");
    Write(target, "old");
    // Save follows the link: the target gets the new bytes and the link itself stays a link.
    fs::create_symlink(target, link);
    std::string error;
    ASSERT_TRUE(TFStream::Save(link.c_str(), Pattern(2, false), error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Contents(target), std::string("\0\1", 2));
}

// The temporary file beside the destination has a short name of its own, so that names up to
// the longest a folder takes (255 bytes) can be saved, new or replacing an old file.
TEST_F(TFStreamFiles, NamesUpToTheLongestAFolderTakesAreSaved)
{
    for (const std::size_t length : { 238u, 250u, 255u }) {
        const std::string name = Path(std::string(length, 'n').c_str());
        // Each name is saved twice, first creating it and then replacing it with one more byte, so
        // the second contents prove the replacement happened.
        for (const bool replacing : { false, true }) {
            std::string error;
            ASSERT_TRUE(TFStream::Save(name.c_str(), Pattern(3 + int(replacing), false), error))
                << length << ": " << error;
            EXPECT_EQ(Contents(name), std::string("\0\1\2\3", 3 + std::size_t(replacing)));
            EXPECT_EQ(FilesInDir(), 1) << "nothing is left beside it";
        }
        // Removing the file keeps the directory count at 1 for the next length.
        fs::remove(name);
    }
}

TEST_F(TFStreamFiles, SaveWithTakesAnyWriter)
{
    std::string error;
    // SaveWith takes any callable that writes to a TBaseStream, in place of a TSerial object.
    ASSERT_TRUE(TFStream::SaveWith(
        Path("w").c_str(), [](TBaseStream& s) { s << std::uint32_t(0x4D546864); }, error));
    EXPECT_EQ(Contents(Path("w")), "MThd");
}

TEST_F(TFStreamFiles, SavingThroughADanglingLinkCreatesItsTargetAndKeepsTheLink)
{
    const std::string link = Path("link");
    // The relative target resolves inside the test directory, where no file exists yet.
    fs::create_symlink("target", link);
    std::string error;
    ASSERT_TRUE(TFStream::Save(link.c_str(), Pattern(2, false), error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Contents(Path("target")), std::string("\0\1", 2));
}

TEST_F(TFStreamFiles, SavingOverAFolderIsRefusedWithTheReason)
{
    const std::string folder = Path("folder");
    fs::create_directory(folder);
    std::string error;
    EXPECT_FALSE(TFStream::Save(folder.c_str(), Pattern(2, false), error));
    EXPECT_EQ(error, "Cannot open file <" + folder + "> for writing. (Is a directory)");
    // The folder stays a folder, and no temporary file is left beside it.
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(FilesInDir(), 1);
}

TEST_F(TFStreamFiles, SavingWritesThroughAFifoAndLeavesIt)
{
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // A reader that is already there: the save opens the FIFO without waiting, and the
    // bytes wait in the pipe.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string error;
    EXPECT_TRUE(TFStream::Save(fifo.c_str(), Pattern(3, false), error)) << error;
    char bytes[8] = {};
    // Exactly the three pattern bytes wait in the pipe for the reader.
    EXPECT_EQ(::read(reader, bytes, sizeof bytes), 3);
    ::close(reader);
    EXPECT_EQ(std::string(bytes, 3), std::string("\0\1\2", 3));
    // The FIFO is written through and keeps its kind; it is not replaced by a regular file.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(FilesInDir(), 1);
}

TEST_F(TFStreamFiles, SavingToAPipeByItsDescriptorNameWritesIntoThePipe)
{
    // What a shell hands over for ">(command)": /dev/fd/N, a link only the system can follow.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The write end of the pipe is named through /dev/fd, so Save must open that name rather than
    // replace it.
    const std::string name = "/dev/fd/" + std::to_string(fds[1]);
    std::string error;
    EXPECT_TRUE(TFStream::Save(name.c_str(), Pattern(3, false), error)) << error;
    ::close(fds[1]);
    char bytes[8] = {};
    EXPECT_EQ(::read(fds[0], bytes, sizeof bytes), 3);
    ::close(fds[0]);
    EXPECT_EQ(std::string(bytes, 3), std::string("\0\1\2", 3));
}

TEST_F(TFStreamFiles, SavingWritesThroughADeviceAndNeverReplacesIt)
{
    // Device nodes of our own (the null and the always-full device), so that nothing in
    // /dev is at stake whatever the code does.
    const std::string null = Path("null");
    const std::string full = Path("full");
    if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0
        || ::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "making device nodes needs root";
    std::string error;
    EXPECT_TRUE(TFStream::Save(null.c_str(), Pattern(3, false), error)) << error;
    // The full device accepts the open but fails the write, and the error names the system's
    // reason.
    EXPECT_FALSE(TFStream::Save(full.c_str(), Pattern(3, false), error));
    EXPECT_EQ(error, "Cannot write file <" + full + ">. (No space left on device)");
    for (const std::string& device : { null, full })
        EXPECT_TRUE(fs::is_character_file(device)) << device;
    // Both device nodes remain and nothing else appears beside them.
    EXPECT_EQ(FilesInDir(), 2);
}

// Reads `count` bytes one by one, as the notes format reads its fields.
class ByteFields : public TSerial {
public:
    explicit ByteFields(int count)
        : count(count)
    { }
    // Each byte is read with operator>>, so a short file throws the byte-read error rather than
    // stopping quietly.
    void ReadFrom(TBaseStream& stream) override
    {
        std::uint8_t b = 0;
        for (int i = 0; i < count; ++i)
            stream >> b;
    }
    void WriteTo(TBaseStream& stream) const override
    {
        for (int i = 0; i < count; ++i)
            stream << std::uint8_t(i);
    }
    int count;
};

TEST_F(TFStreamFiles, LoadSaysWhatWentWrong)
{
    std::string error;
    ASSERT_TRUE(TFStream::Save(Path("p").c_str(), ByteFields(1000), error)) << error;
    // The file is cut to 700 of its 1000 bytes, so the read runs out partway.
    fs::resize_file(Path("p"), 700);
    ByteFields read(1000);
    EXPECT_FALSE(TFStream::Load(Path("p").c_str(), read, error));
    // When the file is too short, Load adds how many bytes it held after the path.
    EXPECT_EQ(error,
        "Can't read byte from stream. <" + Path("p") + "> (the file ends early, after 700 bytes)");
    // Loading a directory gives the byte-read error followed by the system's reason.
    EXPECT_FALSE(TFStream::Load(dir.c_str(), read, error));
    EXPECT_EQ(error, "Can't read byte from stream. <" + dir.string() + "> (Is a directory)");
}

} // namespace
