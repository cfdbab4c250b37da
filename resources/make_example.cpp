// Writes the bundled example audio: make_example OUT.wav (44.1 kHz, mono, 16-bit).

#include "resources/ExampleMelody.h"

#include <cstdio>
#include <sndfile.h>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: make_example OUT.wav\n");
        return 2;
    }
    const std::string path = argv[1];
    const std::vector<float> samples = example::render();

    SF_INFO info {};
    info.samplerate = example::kSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "make_example: %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return 1;
    }
    const auto count = static_cast<sf_count_t>(samples.size());
    const bool written = sf_writef_float(file, samples.data(), count) == count;
    if (sf_close(file) != 0 || !written) {
        std::fprintf(stderr, "make_example: %s: write failed\n", path.c_str());
        std::remove(path.c_str());
        return 1;
    }
    return 0;
}
