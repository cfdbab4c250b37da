#include "tests/host/HostTestFixture.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sndfile.h>
#include <sstream>
#include <stdexcept>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace tavi::test {

std::string taviProgram()
{
    return std::string(TAVI_BINARY_DIR) + "/tavi";
}

std::string taviPlugin()
{
    return std::string(TAVI_BINARY_DIR) + "/TAVI.vst/Contents/x86_64-linux/TAVI.so";
}

std::string exampleAudio()
{
    return std::string(TAVI_BINARY_DIR) + "/example.wav";
}

std::string testPlugin(const std::string& name)
{
    return std::string(TEST_PLUGIN_DIR) + "/" + name + ".so";
}

namespace {

std::string slurp(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

ProgramRun runTavi(const std::vector<std::string>& args,
    const std::vector<std::string>& environment)
{
    return runProgram(taviProgram(), args, environment);
}

ProgramRun runProgram(const std::string& programPath, const std::vector<std::string>& args,
    const std::vector<std::string>& environment)
{
    ScratchFolder capture;
    const std::string outPath = (capture / "out").string();
    const std::string errPath = (capture / "err").string();
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        if (!std::freopen(outPath.c_str(), "w", stdout) || !std::freopen(errPath.c_str(), "w", stderr))
            ::_exit(127);
        for (const std::string& setting : environment) {
            const auto equals = setting.find('=');
            ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
        }
        std::vector<char*> argv;
        std::string program = programPath;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (std::string& arg : copies)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (program.find('/') == std::string::npos)
            ::execvp(program.c_str(), argv.data());
        else
            ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ProgramRun run;
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = slurp(outPath);
    run.err = slurp(errPath);
    return run;
}

ScratchFolder::ScratchFolder()
{
    static std::atomic<int> counter { 0 };
    path = std::filesystem::temp_directory_path()
        / ("tavi-host-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> ScratchFolder::entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void writeFloatWav(const std::string& path, const std::vector<float>& samples, int channels,
    int sampleRate)
{
    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        throw std::runtime_error("cannot write " + path);
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    sf_close(file);
}

} // namespace tavi::test
