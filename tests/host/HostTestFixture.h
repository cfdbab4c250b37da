#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tavi::test {

// Paths of what the build made.
std::string taviProgram();
std::string taviPlugin();
std::string exampleAudio();
std::string testPlugin(const std::string& name); // NullEntryPlugin, MidiSenderPlugin

// The result of running a program.
struct ProgramRun {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Runs tavi with args (no shell involved) and collects its output. environment holds
// "NAME=VALUE" settings added to the child's environment.
ProgramRun runTavi(const std::vector<std::string>& args,
    const std::vector<std::string>& environment = {});
// The same for any program: a path, or a name looked up on PATH.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args,
    const std::vector<std::string>& environment = {});

// A fresh folder for one test, removed with everything in it afterwards.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
    // The names of everything inside, sorted.
    std::vector<std::string> entries() const;
    std::filesystem::path path;
};

// Writes samples (frames x channels, interleaved) as a 32-bit float WAV file.
void writeFloatWav(const std::string& path, const std::vector<float>& samples, int channels,
    int sampleRate);

} // namespace tavi::test
