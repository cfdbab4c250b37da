#pragma once

#include "core/VstInterface.h"

#include <map>
#include <string>
#include <vector>

namespace tavi::test {

// A scripted VST 2 host for effect tests: answers the host callback as configured and
// records every call. One instance is current at a time (the callback is a plain function).
class FakeHost {
public:
    struct Call {
        VstInt32 opcode;
        VstInt32 index;
        VstIntPtr value;
        float opt;
        std::string text; // the capability name of audioMasterCanDo
    };

    FakeHost();
    ~FakeHost();

    static VstIntPtr callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
        void* ptr, float opt);

    int count(VstInt32 opcode) const;
    void clear() { calls.clear(); }

    VstIntPtr version = 2400;
    VstIntPtr sampleRate = 48000;
    VstIntPtr vendorVersion = 77;
    std::string vendor = "Fake Vendor";
    std::string product = "Fake Product";
    std::map<std::string, VstIntPtr> canDo; // unlisted: -1
    VstIntPtr processEventsAnswer = 1;
    VstIntPtr processLevel = 0; // audioMasterGetCurrentProcessLevel: 0, not supported
    std::vector<Call> calls;
};

} // namespace tavi::test

namespace tavi::test {

// An effect created as the entry function creates it, reached only through its record, and
// closed through the dispatcher at the end of the test (unless the test closed it).
class RecordUnderTest {
public:
    // Creates the effect with FakeHost's callback (nullptr: without a host callback).
    explicit RecordUnderTest(bool withCallback = true);
    ~RecordUnderTest();
    RecordUnderTest(const RecordUnderTest&) = delete;
    RecordUnderTest& operator=(const RecordUnderTest&) = delete;

    AEffect* operator->() const { return record; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
        void* ptr = nullptr, float opt = 0.0f) const
    {
        return record->dispatcher(record, opcode, index, value, ptr, opt);
    }
    std::string text(VstInt32 opcode, VstInt32 index = 0) const;
    // Closes the effect; the record must not be used afterwards.
    VstIntPtr close();

    AEffect* record;
};

} // namespace tavi::test
