#include "host/BatchConversion.h"

#include "host/HostError.h"
#include "notes/OutputTarget.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::vector<BatchFile> planBatch(const std::vector<std::string>& inputs, const std::string& folder)
{
    std::vector<BatchFile> files;
    std::map<std::string, std::string> inputOf; // output -> the input writing it
    for (const std::string& input : inputs) {
        const fs::path name = fs::path(input).filename();
        if (name.empty() || name == "." || name == "..")
            throw UsageError("'" + input + "' names no file");
        const std::string output = (fs::path(folder) / name).replace_extension(".mid").string();
        const auto [previous, added] = inputOf.emplace(output, input);
        if (!added)
            throw UsageError(previous->second + " and " + input + " would both be written to "
                + output + "; convert them into different folders");
        files.push_back({ input, output });
    }
    for (const BatchFile& file : files) {
        for (const std::string& input : inputs) {
            if (IsSameFile(file.output, input))
                throw UsageError(file.output + ": the MIDI file of " + file.input
                    + " would overwrite the input " + input + "; choose another folder");
        }
    }
    return files;
}

int availableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

namespace {

// What a child tells its parent through its pipe, one line each:
//   "progress DONE TOTAL"      samples streamed so far and in all
//   "done NOTES SAMPLES RATE"  converted and written
//   "failed MESSAGE"           the one-line reason
// A child that ends without "done" or "failed" crashed.

void writeAll(int fd, const std::string& text)
{
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return; // the parent is gone: nobody to tell
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

[[noreturn]] void runChild(const BatchFile& file, ConversionOptions options, int fd)
{
    options.audio.progress = [fd](std::int64_t done, std::int64_t total) {
        writeAll(fd, "progress " + std::to_string(done) + " " + std::to_string(total) + "\n");
    };
    int status = 0;
    try {
        const AudioToMidiResult result = convertFile(file.input, file.output, options);
        writeAll(fd,
            "done " + std::to_string(result.notes.size()) + " " + std::to_string(result.samples)
                + " " + std::to_string(result.sampleRate) + "\n");
    } catch (const std::exception& error) {
        std::string message = error.what();
        std::replace(message.begin(), message.end(), '\n', ' ');
        writeAll(fd, "failed " + message + "\n");
        status = 1;
    }
    ::close(fd);
    // Nothing of the parent's (buffered output, exit handlers) is this child's to finish.
    ::_exit(status);
}

struct Running {
    const BatchFile* file = nullptr;
    pid_t pid = -1;
    int fd = -1;
    std::string pending; // text received, not yet a whole line
    double fraction = 0; // of this file's audio streamed
    bool reported = false; // sent "done" or "failed"
};

class Batch {
public:
    Batch(const ConversionOptions& options, std::FILE* progress, std::size_t total)
        : options_(options)
        , progress_(progress)
        , total_(total)
    { }

    void start(const BatchFile& file)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw HostError(std::string("cannot start a conversion: ") + std::strerror(errno));
        std::fflush(nullptr); // the child must not write out the parent's buffers again
        const pid_t pid = ::fork();
        if (pid < 0) {
            const int error = errno;
            ::close(fds[0]);
            ::close(fds[1]);
            throw HostError(std::string("cannot start a conversion: ") + std::strerror(error));
        }
        if (pid == 0) {
            ::close(fds[0]);
            runChild(file, options_, fds[1]);
        }
        ::close(fds[1]);
        running_.push_back({ &file, pid, fds[0], "", 0, false });
    }

    bool busy() const { return !running_.empty(); }
    std::size_t runningCount() const { return running_.size(); }

    // Waits for news from the children and handles it; children that ended are collected.
    void wait()
    {
        std::vector<pollfd> polls;
        for (const Running& r : running_)
            polls.push_back({ r.fd, POLLIN, 0 });
        if (::poll(polls.data(), polls.size(), -1) < 0 && errno != EINTR)
            throw HostError(std::string("cannot follow the conversions: ") + std::strerror(errno));
        for (std::size_t i = polls.size(); i-- > 0;) {
            if (polls[i].revents == 0)
                continue;
            Running& r = running_[i];
            char buffer[4096];
            const ssize_t got = ::read(r.fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got > 0) {
                r.pending.append(buffer, static_cast<std::size_t>(got));
                handleLines(r);
                continue;
            }
            finish(r);
            running_.erase(running_.begin() + static_cast<std::ptrdiff_t>(i));
        }
        showProgress();
    }

    void endProgress()
    {
        if (progress_ && shown_) {
            std::fprintf(progress_, "\n");
            std::fflush(progress_);
        }
    }

    BatchSummary summary;

private:
    void handleLines(Running& r)
    {
        std::size_t end = 0;
        while ((end = r.pending.find('\n')) != std::string::npos) {
            const std::string line = r.pending.substr(0, end);
            r.pending.erase(0, end + 1);
            const auto space = line.find(' ');
            const std::string kind = line.substr(0, space);
            const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
            if (kind == "progress") {
                long long done = 0;
                long long total = 0;
                if (std::sscanf(rest.c_str(), "%lld %lld", &done, &total) == 2 && total > 0)
                    r.fraction = std::min(1.0, static_cast<double>(done) / total);
            } else if (kind == "done") {
                unsigned long long notes = 0;
                long long samples = 0;
                int rate = 0;
                std::sscanf(rest.c_str(), "%llu %lld %d", &notes, &samples, &rate);
                ++summary.converted;
                summary.notes += notes;
                summary.audioSeconds += rate > 0 ? static_cast<double>(samples) / rate : 0;
                r.reported = true;
            } else if (kind == "failed") {
                fail(rest);
                r.reported = true;
            }
        }
    }

    void finish(Running& r)
    {
        ::close(r.fd);
        int status = 0;
        while (::waitpid(r.pid, &status, 0) < 0 && errno == EINTR) { }
        if (r.reported)
            return;
        if (WIFSIGNALED(status))
            fail(r.file->input + ": the conversion crashed (" + strsignal(WTERMSIG(status)) + ")");
        else
            fail(r.file->input + ": the conversion ended without a result");
    }

    void fail(const std::string& message)
    {
        ++summary.failed;
        clearProgress();
        std::fprintf(stderr, "tavi convert: %s\n", message.c_str());
        std::fflush(stderr);
    }

    void clearProgress()
    {
        if (progress_ && shown_) {
            std::fprintf(progress_, "\r%*s\r", static_cast<int>(lastLine_.size()), "");
            shown_ = false;
        }
    }

    void showProgress()
    {
        if (!progress_)
            return;
        // A child that reported is finished, even before its pipe closes.
        double streamed = summary.converted + summary.failed;
        std::size_t running = 0;
        for (const Running& r : running_) {
            if (!r.reported) {
                streamed += r.fraction;
                ++running;
            }
        }
        const int percent = static_cast<int>(100 * streamed / static_cast<double>(total_));
        char text[160];
        const int width = std::snprintf(text, sizeof text,
            "Converting %zu files: %d done, %zu running, %d failed, %d%%", total_,
            summary.converted, running, summary.failed, percent);
        const std::string line = text;
        if (shown_ && line == lastLine_)
            return;
        std::fprintf(progress_, "\r%s%*s", text,
            std::max(0, static_cast<int>(lastLine_.size()) - width), "");
        std::fflush(progress_);
        lastLine_ = line;
        shown_ = true;
    }

    const ConversionOptions& options_;
    std::FILE* progress_;
    std::size_t total_;
    std::vector<Running> running_;
    bool shown_ = false;
    std::string lastLine_;
};

} // namespace

BatchSummary convertBatch(const std::vector<BatchFile>& files, const ConversionOptions& options,
    int jobs, std::FILE* progress)
{
    const auto start = std::chrono::steady_clock::now();
    Batch batch(options, progress, files.size());
    std::size_t next = 0;
    while (next < files.size() || batch.busy()) {
        while (next < files.size() && batch.runningCount() < static_cast<std::size_t>(jobs))
            batch.start(files[next++]);
        batch.wait();
    }
    batch.endProgress();
    BatchSummary summary = batch.summary;
    summary.elapsedSeconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return summary;
}
