/*
 * Tests the process-wide MemLog and DebugOut objects. Get hands back one instance each time; text
 * streamed through line() gains a closing newline, while write appends raw text. saveToFile copies
 * the whole text to a file and leaves the log unchanged. Because the log is shared by every test
 * in the process, checks look only at text added after a recorded size. DebugOut must swallow
 * whatever is streamed to it.
 */
#include "platform/DebugOut.h"
#include "platform/MemLog.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iomanip>
#include <sstream>
#include <unistd.h>

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class MemLogFiles : public ::testing::Test {
protected:
    // Each file test gets its own temporary folder, named with the process id and removed in
    // TearDown.
    void SetUp() override
    {
        directory = std::filesystem::temp_directory_path()
            / ("memlog-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(directory);
    }
    void TearDown() override { std::filesystem::remove_all(directory); }
    std::filesystem::path directory;
};

TEST(MemLog, IsOnePerProcess)
{
    EXPECT_EQ(&MemLog::Get(), &MemLog::Get());
}

TEST(MemLog, LinesAppendWithFormattingAndALineEnd)
{
    MemLog& log = MemLog::Get();
    const std::size_t before = log.text().size();
    log.line() << std::left << std::setw(8) << "name" << ": " << 42;
    log.write("raw");
    // line() ends its text with a newline once the statement finishes, while write adds none.
    EXPECT_EQ(log.text().substr(before), "name    : 42\nraw");
}

TEST_F(MemLogFiles, SavingWritesTheWholeTextAndKeepsIt)
{
    MemLog& log = MemLog::Get();
    log.line() << "a line to save";
    const std::string text = log.text();
    const auto first = directory / "first.txt";
    const auto second = directory / "second.txt";
    ASSERT_TRUE(saveToFile(log, first.string()));
    ASSERT_TRUE(saveToFile(log, second.string()));
    EXPECT_EQ(readFile(first), text);
    EXPECT_EQ(readFile(second), text);
    EXPECT_EQ(log.text(), text);
}

TEST_F(MemLogFiles, SavingReplacesAnExistingFile)
{
    const auto path = directory / "old.txt";
    {
        std::ofstream old(path);
        // The old file is far longer than the log, so a matching read proves that saving truncates
        // rather than overwriting only a prefix.
        old << std::string(100000, 'z');
    }
    ASSERT_TRUE(saveToFile(MemLog::Get(), path.string()));
    EXPECT_EQ(readFile(path), MemLog::Get().text());
}

TEST_F(MemLogFiles, SavingIntoAMissingFolderFails)
{
    const std::string before = MemLog::Get().text();
    EXPECT_FALSE(saveToFile(MemLog::Get(), (directory / "missing" / "log.txt").string()));
    // Saving fails into a missing folder and onto a path that is a folder. A failed save leaves
    // the log text unchanged.
    EXPECT_FALSE(saveToFile(MemLog::Get(), directory.string()));
    EXPECT_EQ(MemLog::Get().text(), before);
}

TEST(DebugOut, ProducesNothing)
{
    DebugOut& out = DebugOut::Get();
    EXPECT_EQ(&out, &DebugOut::Get());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    out << "anything" << 42 << 1.5;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
