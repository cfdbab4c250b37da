#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

// Reads an audio file that libsndfile understands (WAV, FLAC, OGG, AIFF, ...) block by
// block, mixing every frame's channels to one mono sample (their mean). Throws HostError
// naming the file and the reason: missing, unreadable, not audio, or truncated (the file
// ends before the length its header announces).
class AudioFileReader {
public:
    explicit AudioFileReader(const std::string& path);
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    std::int64_t frames() const { return frames_; }
    // libsndfile's major format (SF_FORMAT_WAV ...) and subtype of the file.
    int format() const { return format_; }
    // Whether the samples are coded (FLAC, Ogg, MP3, ADPCM ...): decoding them costs far more
    // than reading plain samples again.
    bool compressed() const;

    // Reads up to n mono samples; answers how many were read, 0 at the end.
    int read(float* mono, int n);
    // Moves to mono sample `frame`, where the next read starts. HostError where the file
    // cannot seek.
    void seek(std::int64_t frame);
    // With tracking on, read() also keeps the largest magnitude of any channel's samples read
    // since (NaN counts as 0): the peak that normalizing needs, found while the file is read
    // anyway. Off by default, since it costs a pass over the samples.
    void trackPeak(bool on) { trackPeak_ = on; }
    float peak() const { return peak_; }
    // Reads the rest of the file for nothing but its peak (of any channel, NaN as 0), the same
    // as read() finds: samples of 16 bits or fewer as 16-bit integers, twice as fast as floats
    // and as exact, others as floats.
    float peakOfRest();
    // The peak a floating-point file's header carries (libsndfile writes one into its WAV and
    // AIFF files), 0 when it has none.
    double headerPeak() const;
    // Reads the rest of the file.
    std::vector<float> readAll();

private:
    std::string path_;
    SNDFILE* file_ = nullptr;
    int sampleRate_ = 0;
    int channels_ = 0;
    int format_ = 0;
    std::int64_t frames_ = 0;
    std::int64_t framesRead_ = 0;
    std::vector<float> interleaved_;
    bool trackPeak_ = false;
    float peak_ = 0.0f;
};

// The first mono samples of a file, decoded ahead, so that a conversion that has read them
// once (to find the peak for normalizing) need not decode them again.
struct DecodedStart {
    std::unique_ptr<float[]> samples;
    std::size_t count = 0;
};

// Writes a mono audio file atomically: samples go into a temporary file beside the
// destination, which replaces the destination only when commit() succeeds. Destroying an
// uncommitted writer removes the temporary file, so a failed run never leaves a partial
// output behind. A symbolic link is followed to its target, a replaced file keeps its
// permissions, and a device or FIFO is written through (see OutputTarget). The format follows
// the extension: .wav and .aiff/.aif hold 32-bit floats (bit-exact), .flac 24-bit, .ogg
// Vorbis. A .wav file of more than 4 GiB (or of unknown length) is written as RF64; AIFF stops
// at 4 GiB. Throws UsageError for an unknown extension and HostError for a file that cannot be
// written.
class AudioFileWriter {
public:
    // frames: the length to come, when known (-1 otherwise); it decides between WAV and RF64
    // and refuses an AIFF file that would not fit before anything is written.
    AudioFileWriter(const std::string& path, int sampleRate, std::int64_t frames = -1);
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    void write(const float* mono, int n);
    void commit();

    // Throws UsageError when path's extension names no format we write.
    static void checkExtension(const std::string& path);
    // Throws HostError when path's format cannot hold `frames` samples (AIFF past 4 GiB).
    static void checkFits(const std::string& path, std::int64_t frames);

private:
    std::string path_;
    std::string target_; // the file written: path_, or the target of its link
    std::string temporary_; // empty when writing through a device or FIFO
    SNDFILE* file_ = nullptr;
    bool sizes32_ = false; // a WAV or AIFF file: its sizes stop at 4 GiB
    std::int64_t framesWritten_ = 0;
    bool committed_ = false;
};
