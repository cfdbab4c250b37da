// What loading and unloading the plug-in costs a host that rescans: the resident memory of
// this process before and after a number of cycles, each of which loads the plug-in, creates
// an effect through VSTPluginMain, opens and closes it, and unloads the plug-in again, the way
// a host scans a folder of plug-ins. This program links neither Cairo nor JACK, so a library
// the plug-in brings in is loaded and unloaded with it, as in a host that uses neither.
//
//   reload_rss [PLUGIN.so] [CYCLES]     (default: the built TAVI.so, 1000 cycles)
//
// Prints the resident set before and after, the growth per cycle, and whether the plug-in was
// still mapped after the last unload.

#include "core/VstInterface.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

VstIntPtr hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// One load, one effect created, opened and closed, one unload. False when a step fails.
bool cycle(const char* path)
{
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return false;
    }
    using Entry = AEffect* (*)(audioMasterCallback);
    auto entry = reinterpret_cast<Entry>(dlsym(library, "VSTPluginMain"));
    AEffect* effect = entry ? entry(hostCallback) : nullptr;
    if (effect) {
        effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    } else {
        std::fprintf(stderr, "%s created no effect\n", path);
    }
    dlclose(library);
    return effect != nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : TAVI_BINARY_DIR "/TAVI.vst/Contents/x86_64-linux/TAVI.so";
    const long cycles = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000;
    if (cycles <= 0) {
        std::fprintf(stderr, "usage: reload_rss [PLUGIN.so] [CYCLES > 0]\n");
        return 2;
    }
    // The first cycle pays for what any process pays once (the loader's own tables, the
    // C++ runtime's pools); the growth counted is what every later cycle adds.
    if (!cycle(path.c_str()))
        return 1;
    const long before = residentKiB();
    for (long i = 0; i < cycles; ++i)
        if (!cycle(path.c_str()))
            return 1;
    const long after = residentKiB();
    const bool stillMapped = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD) != nullptr;
    std::printf("%s\n", path.c_str());
    std::printf("resident before: %ld KiB\n", before);
    std::printf("resident after %ld cycles: %ld KiB\n", cycles, after);
    std::printf("growth per cycle: %.2f KiB\n", static_cast<double>(after - before) / cycles);
    std::printf("plug-in mapped after the last unload: %s\n", stillMapped ? "yes" : "no");
    return 0;
}
