#pragma once

#include "core/ParameterTable.h"
#include "core/VendorRequests.h"
#include "core/VstInterface.h"

#include <cstddef>
#include <filesystem>
#include <string>

class PluginHost;

// `--record OUT.mid` of tavi run and tavi convert: the TAVI plug-in's own recording, written by
// the plug-in itself as a DAW would get it (per-batch velocity scaling, the 3-second silence
// rule, written when the host suspends it).
//
// The host hands the file name to the plug-in with the vendor-specific dispatcher opcode
// (effVendorSpecific, index 'TAVR', ptr the zero-terminated path; the plug-in answers 1 when it
// took the name) and switches parameter 94, the plug-in's file output, on.
class PluginRecording {
public:
    static constexpr VstInt32 kSetOutputFileOpcodeIndex = kVendorSetOutputFile;
    static constexpr VstInt32 kFileOutParameter = kParamFileOut;
    // The plug-in takes names shorter than this.
    static constexpr std::size_t kLongestName = 512;

    // Before streaming. Throws HostError when OUT is a folder, a name too long for the
    // plug-in, or a file that cannot be written (its folder or itself), or when the plug-in
    // does not take a recording file name (it is not TAVI).
    PluginRecording(PluginHost& host, const std::string& path);

    // After the host suspended the plug-in: whether the plug-in wrote the file during this
    // run (false also when it heard no notes, in which case it writes nothing).
    bool written() const;
    // After suspending: why the recording is missing when the plug-in heard notes (it sent
    // some) but did not write them; empty when nothing is missing.
    std::string failure(bool notesHeard) const;
    // After suspending: throws HostError with failure() when there is one.
    void confirm(bool notesHeard) const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool existedBefore_ = false;
    std::filesystem::file_time_type timeBefore_ {};
};
