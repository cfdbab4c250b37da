#include "tests/core/FakeHostFixture.h"

#include <cstring>

namespace tavi::test {

namespace {
FakeHost* current = nullptr;
}

FakeHost::FakeHost()
{
    current = this;
    // Room for every call a test makes, so that the host's own bookkeeping never counts as
    // an allocation of the effect (it sends MIDI events from the audio thread).
    calls.reserve(1 << 16);
}

FakeHost::~FakeHost()
{
    if (current == this)
        current = nullptr;
}

int FakeHost::count(VstInt32 opcode) const
{
    int n = 0;
    for (const Call& call : calls)
        n += call.opcode == opcode ? 1 : 0;
    return n;
}

VstIntPtr FakeHost::callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value,
    void* ptr, float opt)
{
    FakeHost* host = current;
    if (!host)
        return 0;
    Call call { opcode, index, value, opt, {} };
    if (opcode == audioMasterCanDo && ptr)
        call.text = static_cast<const char*>(ptr);
    host->calls.push_back(call);
    switch (opcode) {
    case audioMasterVersion:
        return host->version;
    case audioMasterGetSampleRate:
        return host->sampleRate;
    case audioMasterGetVendorString:
        std::strcpy(static_cast<char*>(ptr), host->vendor.c_str());
        return 1;
    case audioMasterGetProductString:
        std::strcpy(static_cast<char*>(ptr), host->product.c_str());
        return 1;
    case audioMasterGetVendorVersion:
        return host->vendorVersion;
    case audioMasterCanDo: {
        const auto found = host->canDo.find(call.text);
        return found == host->canDo.end() ? -1 : found->second;
    }
    case audioMasterProcessEvents:
        return host->processEventsAnswer;
    case audioMasterGetCurrentProcessLevel:
        return host->processLevel;
    default:
        return 0;
    }
}

} // namespace tavi::test

#include "core/CTAVI_vst.h"

namespace tavi::test {

RecordUnderTest::RecordUnderTest(bool withCallback)
    : record((new CTAVI_vst(withCallback ? FakeHost::callback : nullptr, kBaseParamCount))
                 ->getAeffect())
{
}

RecordUnderTest::~RecordUnderTest()
{
    if (record)
        close();
}

std::string RecordUnderTest::text(VstInt32 opcode, VstInt32 index) const
{
    char buffer[256];
    std::memset(buffer, 'x', sizeof(buffer));
    buffer[sizeof(buffer) - 1] = '\0';
    dispatch(opcode, index, 0, buffer);
    return buffer;
}

VstIntPtr RecordUnderTest::close()
{
    const VstIntPtr answer = dispatch(effClose);
    record = nullptr;
    return answer;
}

} // namespace tavi::test
