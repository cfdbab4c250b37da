#include "platform/MemLog.h"

#include <fstream>

MemLog& MemLog::Get()
{
    // A function-local static: initialised once even when two threads ask first, destroyed
    // at process end.
    static MemLog log;
    return log;
}

void MemLog::write(std::string_view text)
{
    const std::lock_guard lock(mutex_);
    text_.append(text);
}

std::string MemLog::text() const
{
    const std::lock_guard lock(mutex_);
    return text_;
}

MemLog::Line::~Line()
{
    stream_ << '\n';
    log_.write(stream_.view());
}

bool saveToFile(const MemLog& log, const std::string& path)
{
    std::ofstream file(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file)
        return false;
    const std::string text = log.text();
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    return !file.fail();
}
