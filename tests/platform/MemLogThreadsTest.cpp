// The log's writers (host threads) and its reader (the editor's thread saving it) may meet.

#include "platform/MemLog.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Two writers add 500 lines each while a reader keeps copying the text. Every copy must end at a
// line break unless nothing was added yet, so text() never exposes a half-written line. The final
// count of 1000 newlines shows that no line was lost.
TEST(MemLogThreads, ReadersSeeOnlyWholeLines)
{
    MemLog& log = MemLog::Get();
    const std::size_t before = log.text().size();
    std::atomic<bool> writing { true };
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([&log, w] {
            for (int i = 0; i < 500; ++i)
                log.line() << "writer " << w << " line " << i;
        });
    }
    std::thread reader([&] {
        while (writing.load()) {
            const std::string text = log.text();
            // The size test short-circuits before back(), which also covers a log that is still
            // empty.
            EXPECT_TRUE(text.size() == before || text.back() == '\n');
        }
    });
    for (auto& writer : writers)
        writer.join();
    writing = false;
    reader.join();

    const std::string added = log.text().substr(before);
    std::size_t lines = 0;
    for (char c : added)
        lines += c == '\n' ? 1 : 0;
    EXPECT_EQ(lines, 1000u);
}

} // namespace
