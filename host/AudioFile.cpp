#include "host/AudioFile.h"

#include "host/HostError.h"
#include "host/SamplePeak.h"
#include "notes/OutputTarget.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string lowerExtension(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

// The sizes in WAV and AIFF headers are 32-bit: such a file holds at most this many 32-bit
// samples (less its header), about 6.8 hours at 44.1 kHz. Past it they would wrap.
constexpr std::int64_t kMaxFrames32 = (0xFFFFFFFFLL - 4096) / 4;

int formatForExtension(const std::string& path)
{
    const std::string extension = lowerExtension(path);
    if (extension == "wav")
        return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    if (extension == "aiff" || extension == "aif")
        return SF_FORMAT_AIFF | SF_FORMAT_FLOAT;
    if (extension == "flac")
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
    if (extension == "ogg")
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    return 0;
}

// The audio chunk's line of a libsndfile log when its announced length exceeds the data,
// e.g. "data : 410128 (should be 99956)"; empty otherwise.
std::string truncationNote(const std::string& log)
{
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(start, end - start);
        const bool audioChunk = line.rfind("data", 0) == 0 || line.rfind("SSND", 0) == 0;
        const auto should = line.find("(should be ");
        if (audioChunk && should != std::string::npos) {
            const auto colon = line.find(':');
            const std::string announced = line.substr(colon + 1, should - colon - 1);
            const std::string actual
                = line.substr(should + 11, line.find(')', should) - should - 11);
            // Writers that stream to a pipe leave 0 or all ones as the length: not a
            // truncation, just unknown.
            const unsigned long long length = std::strtoull(announced.c_str(), nullptr, 10);
            if (length == 0 || length >= 0xFFFFFF00ULL)
                return "";
            return "the header announces" + announced + "bytes of audio, the file holds " + actual;
        }
        start = end + 1;
    }
    return "";
}

} // namespace

AudioFileReader::AudioFileReader(const std::string& path)
    : path_(path)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0)
        throw HostError(path + ": cannot open: " + std::strerror(errno));
    if (S_ISDIR(status.st_mode))
        throw HostError(path + ": cannot open: is a directory");
    // A pipe, FIFO or socket has no size and cannot be read twice, which decoding needs.
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode))
        throw HostError(path + ": cannot read from a pipe: give a file");
    if (status.st_size == 0)
        throw HostError(path + ": not an audio file: the file is empty");

    SF_INFO info {};
    file_ = sf_open(path.c_str(), SFM_READ, &info);
    if (!file_) {
        const int error = sf_error(nullptr);
        std::string reason = sf_error_number(error);
        if (::access(path.c_str(), R_OK) != 0)
            reason = std::strerror(errno);
        else if (error == SF_ERR_UNRECOGNISED_FORMAT)
            reason = "not an audio file (unknown format)";
        throw HostError(path + ": cannot read audio: " + reason);
    }
    if (info.channels <= 0 || info.samplerate <= 0) {
        sf_close(file_);
        throw HostError(path + ": cannot read audio: no channels or no sample rate");
    }
    // libsndfile quietly shortens a file whose data ends before the length its header
    // announces; its log says so, and such a file is reported rather than half-converted.
    char log[4096] = {};
    sf_command(file_, SFC_GET_LOG_INFO, log, sizeof(log));
    if (const std::string announced = truncationNote(log); !announced.empty()) {
        sf_close(file_);
        throw HostError(path + ": truncated: " + announced);
    }
    sampleRate_ = info.samplerate;
    channels_ = info.channels;
    format_ = info.format;
    frames_ = info.frames;
}

AudioFileReader::~AudioFileReader()
{
    if (file_)
        sf_close(file_);
}

int AudioFileReader::read(float* mono, int n)
{
    if (n <= 0)
        return 0;
    interleaved_.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(channels_));
    const sf_count_t got = sf_readf_float(file_, interleaved_.data(), n);
    if (got < 0 || sf_error(file_) != SF_ERR_NO_ERROR)
        throw HostError(path_ + ": cannot read audio: " + sf_strerror(file_));
    if (got < n && framesRead_ + got < frames_) {
        throw HostError(path_ + ": truncated: the header announces " + std::to_string(frames_)
            + " frames but the data ends after " + std::to_string(framesRead_ + got));
    }
    framesRead_ += got;
    if (trackPeak_)
        peak_ = std::max(peak_,
            largestMagnitude(interleaved_.data(), static_cast<std::size_t>(got) * channels_));
    if (channels_ == 1) {
        std::copy_n(interleaved_.data(), got, mono);
    } else {
        const float scale = 1.0f / static_cast<float>(channels_);
        for (sf_count_t i = 0; i < got; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < channels_; ++c)
                sum += interleaved_[static_cast<std::size_t>(i * channels_ + c)];
            mono[i] = sum * scale;
        }
    }
    return static_cast<int>(got);
}

float AudioFileReader::peakOfRest()
{
    const int subtype = format_ & SF_FORMAT_SUBMASK;
    const bool shorts
        = subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_16;
    const auto size = static_cast<sf_count_t>(65536) * channels_;
    sf_count_t got = 0;
    float peak = 0.0f;
    if (shorts) {
        std::vector<short> block(static_cast<std::size_t>(size));
        int largest = 0;
        while ((got = sf_read_short(file_, block.data(), size)) > 0)
            for (sf_count_t i = 0; i < got; ++i)
                largest = std::max(
                    largest, std::abs(static_cast<int>(block[static_cast<std::size_t>(i)])));
        peak = static_cast<float>(largest / 32768.0);
    } else {
        std::vector<float> block(static_cast<std::size_t>(size));
        while ((got = sf_read_float(file_, block.data(), size)) > 0)
            peak = std::max(peak, largestMagnitude(block.data(), static_cast<std::size_t>(got)));
    }
    if (got < 0 || sf_error(file_) != SF_ERR_NO_ERROR)
        throw HostError(path_ + ": cannot read audio: " + sf_strerror(file_));
    framesRead_ = frames_;
    return peak;
}

void AudioFileReader::seek(std::int64_t frame)
{
    if (frame == framesRead_)
        return;
    if (sf_seek(file_, frame, SEEK_SET) != frame)
        throw HostError(path_ + ": cannot read audio: cannot seek to sample "
            + std::to_string(frame) + ": " + sf_strerror(file_));
    framesRead_ = frame;
}

bool AudioFileReader::compressed() const
{
    const int major = format_ & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_FLAC || major == SF_FORMAT_OGG)
        return true;
    switch (format_ & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return false;
    default:
        return true;
    }
}

double AudioFileReader::headerPeak() const
{
    const int subtype = format_ & SF_FORMAT_SUBMASK;
    if (subtype != SF_FORMAT_FLOAT && subtype != SF_FORMAT_DOUBLE)
        return 0.0;
    double peak = 0.0;
    if (sf_command(file_, SFC_GET_SIGNAL_MAX, &peak, sizeof peak) != SF_TRUE || !std::isfinite(peak)
        || peak < 0.0)
        return 0.0;
    return peak;
}

std::vector<float> AudioFileReader::readAll()
{
    std::vector<float> samples;
    std::vector<float> block(4096);
    int got = 0;
    while ((got = read(block.data(), static_cast<int>(block.size()))) > 0)
        samples.insert(samples.end(), block.begin(), block.begin() + got);
    return samples;
}

void AudioFileWriter::checkExtension(const std::string& path)
{
    if (formatForExtension(path) == 0)
        throw UsageError(path + ": unknown output format (use .wav, .aiff, .flac or .ogg)");
}

void AudioFileWriter::checkFits(const std::string& path, std::int64_t frames)
{
    if ((formatForExtension(path) & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF && frames > kMaxFrames32)
        throw HostError(path + ": cannot write: an AIFF file holds at most 4 GiB of audio ("
            + std::to_string(kMaxFrames32) + " samples); write .wav or .flac");
}

AudioFileWriter::AudioFileWriter(const std::string& path, int sampleRate, std::int64_t frames)
    : path_(path)
{
    checkExtension(path);
    checkFits(path, frames);
    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = formatForExtension(path);
    // A WAV file of unknown length, or one known not to fit, is written as RF64, which
    // libsndfile turns into a WAV file (WAVE_FORMAT_EXTENSIBLE) at the end when it fits after
    // all (SFC_RF64_AUTO_DOWNGRADE).
    const bool wav = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV;
    if (wav && (frames < 0 || frames > kMaxFrames32))
        info.format = SF_FORMAT_RF64 | SF_FORMAT_FLOAT;
    if (!sf_format_check(&info))
        throw HostError(
            path + ": cannot write this format at " + std::to_string(sampleRate) + " Hz");

    // A regular file is written beside the destination (never across file systems) and
    // renamed over it when complete; a device or FIFO is written through.
    OutputTarget target;
    std::string reason;
    if (!FindOutputTarget(path, target, reason))
        throw HostError(path + ": cannot write: " + reason);
    target_ = target.path;
    int descriptor = -1;
    if (target.replace) {
        const TemporaryFile temporary = CreateTemporaryBeside(target, reason);
        if (temporary.path.empty())
            throw HostError(path + ": cannot write: " + reason);
        temporary_ = temporary.path;
        descriptor = temporary.descriptor;
    } else {
        descriptor = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    }
    if (descriptor < 0) {
        reason = std::strerror(errno);
        if (!temporary_.empty())
            ::unlink(temporary_.c_str());
        throw HostError(path + ": cannot write: " + reason);
    }
    file_ = sf_open_fd(descriptor, SFM_WRITE, &info, SF_TRUE);
    if (!file_) {
        reason = sf_strerror(nullptr);
        if (!temporary_.empty())
            ::unlink(temporary_.c_str());
        throw HostError(path + ": cannot write: " + reason);
    }
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64)
        sf_command(file_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    const int type = info.format & SF_FORMAT_TYPEMASK;
    sizes32_ = type == SF_FORMAT_WAV || type == SF_FORMAT_AIFF;
}

AudioFileWriter::~AudioFileWriter()
{
    if (file_)
        sf_close(file_);
    if (!committed_ && !temporary_.empty())
        ::unlink(temporary_.c_str());
}

void AudioFileWriter::write(const float* mono, int n)
{
    if (n <= 0)
        return;
    // Past its limit the file's sizes would wrap and it would read back far shorter.
    if (sizes32_ && framesWritten_ + n > kMaxFrames32)
        throw HostError(path_
            + ": cannot write: the audio goes past 4 GiB, the most this file "
              "holds; write .flac");
    if (sf_writef_float(file_, mono, n) != n)
        throw HostError(path_ + ": cannot write: " + sf_strerror(file_));
    framesWritten_ += n;
}

void AudioFileWriter::commit()
{
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (closed != 0)
        throw HostError(path_ + ": cannot write: " + sf_error_number(closed));
    if (!temporary_.empty() && std::rename(temporary_.c_str(), target_.c_str()) != 0)
        throw HostError(path_ + ": cannot write: " + std::strerror(errno));
    committed_ = true;
}
