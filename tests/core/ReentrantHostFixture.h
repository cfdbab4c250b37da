#pragma once

#include "core/VstInterface.h"

#include <string>
#include <vector>

namespace tavi::test {

// Hosts that call back into the effect from inside their own callback, with the record the
// callback was passed, as real hosts do. One instance at a time (the callback is a plain
// function).
//
// Scanner: answers as Qtractor's plug-in scanner (qtractor_plugin_scan) does: version 2, the
// sample-rate question by calling effSetSampleRate with `rate` on the effect, the block-size
// question by effSetBlockSize 1024, audioMasterAutomate by setting the parameter.
//
// Everywhere: answers as an ordinary host (version 2400, `rate`) and, from every callback not
// made inside its own process call or its own calls back, asks the effect everything a host
// asks of a new effect: effOpen, its names, every parameter's name, label, display and value,
// a capability and the chunk. What the effect answered from inside is kept.
class ReentrantHost {
public:
    enum class Kind { Scanner, Everywhere };
    explicit ReentrantHost(Kind kind);
    ~ReentrantHost();
    ReentrantHost(const ReentrantHost&) = delete;
    ReentrantHost& operator=(const ReentrantHost&) = delete;

    static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
        void* ptr, float opt);

    // Streams the tone through processReplacing in blocks of 512 (the host calls back into
    // the effect from no callback made inside it).
    void process(AEffect* effect, const std::vector<float>& tone);

    Kind kind;
    float rate = 44100.0f;
    // Every callback's opcode, and whether it came with a record.
    std::vector<VstInt32> opcodes;
    std::vector<bool> withRecord;
    // What the effect answered to the calls made from inside a callback.
    int reentries = 0;
    std::vector<std::string> namesSeen; // effGetEffectName
    std::vector<std::string> parameterNamesSeen; // effGetParamName of the last parameter
    std::vector<VstIntPtr> chunkSizesSeen; // effGetChunk
    int midiEvents = 0;

private:
    void callBack(AEffect* effect);
    bool inside = false; // calling back, or inside processReplacing
};

} // namespace tavi::test
