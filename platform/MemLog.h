#pragma once

#include <mutex>
#include <sstream>
#include <string>
#include <string_view>

// The diagnostic log: one in-memory text per process that collects what the plug-in learnt
// about its hosts (capability questions, the host report written when a host opens an
// effect). Every effect instance in the process writes into the same text; nothing clears it.
// A user saves it to a file from the about page and sends it to support.
//
// Threads: writers run on the hosts' user-interface threads, the reader on the editor's
// thread. A mutex keeps a reader from seeing a half-appended line. Never use it on the
// audio thread (it allocates).
class MemLog {
public:
    // The one log of the process, created empty on first use (safe against two first
    // calls at once) and destroyed when the process ends.
    static MemLog& Get();

    // Appends text as it stands.
    void write(std::string_view text);

    // One piece of formatted output, appended as a whole when the statement ends:
    //   MemLog::Get().line() << "getMasterVersion: " << version;   // adds the line end
    class Line {
    public:
        explicit Line(MemLog& log) : log_(log) { }
        ~Line();
        Line(const Line&) = delete;
        Line& operator=(const Line&) = delete;
        template <typename T> Line& operator<<(const T& value)
        {
            stream_ << value;
            return *this;
        }
        // For manipulators such as std::left and std::setw.
        Line& operator<<(std::ios_base& (*manipulator)(std::ios_base&))
        {
            stream_ << manipulator;
            return *this;
        }

    private:
        MemLog& log_;
        std::ostringstream stream_;
    };
    Line line() { return Line(*this); }

    // The whole text so far.
    std::string text() const;

private:
    MemLog() = default;
    mutable std::mutex mutex_;
    std::string text_;
};

// Writes the whole text of the log to path, replacing an existing file. False when the file
// cannot be opened or written; the log is unchanged either way.
bool saveToFile(const MemLog& log, const std::string& path);
