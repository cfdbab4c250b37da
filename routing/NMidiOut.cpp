#include "routing/NMidiOut.h"

#include <mutex>
#include <vector>

namespace NMidiOut {

constinit std::atomic<bool> tableUnavailable { true };

namespace {

// Serialises the owners' operations. Senders never take it.
constinit std::mutex tableMutex;

TMO deviceTable;

// The slot of an open handle, or the status that refuses it. Any thread.
long checkHandle(unsigned handle, const THNDL*& slot) noexcept
{
    if (tableUnavailable.load(std::memory_order_acquire)
        || handle >= deviceTable.handleCount.load(std::memory_order_acquire))
        return MIDIUtil::kInvalidClient;
    slot = &deviceTable.handles[handle];
    if (slot->free.load(std::memory_order_acquire))
        return MIDIUtil::kInvalidEndpoint;
    return 0;
}

// The slot of an open handle for the owners' operations, or null. Under tableMutex.
THNDL* ownedSlot(unsigned handle)
{
    if (tableUnavailable.load(std::memory_order_acquire)
        || handle >= deviceTable.handleCount.load(std::memory_order_relaxed))
        return nullptr;
    THNDL* slot = &deviceTable.handles[handle];
    return slot->free.load(std::memory_order_relaxed) ? nullptr : slot;
}

} // namespace

TMO::TMO() : handles(std::make_unique<THNDL[]>(kMaxHandles))
{
    tableUnavailable.store(false, std::memory_order_release);
}

TMO::~TMO()
{
    tableUnavailable.store(true, std::memory_order_release);
    for (const auto& [device, ref] : refs)
        MIDIUtil::Close(ref.endpoint);
}

unsigned GetDeviceCount()
{
    return MIDIUtil::getDeviceCount();
}

std::string DeviceToName(unsigned device)
{
    return MIDIUtil::DeviceToName(device);
}

unsigned NameToDevice(const char* name)
{
    const std::vector<std::string> names = MIDIUtil::getDeviceNames();
    for (unsigned device = 0; device < names.size(); ++device)
        if (names[device] == name)
            return device;
    return 0;
}

std::string result2string(long code)
{
    return MIDIUtil::result2string(code);
}

long Open(unsigned& handle, unsigned device)
{
    std::lock_guard lock(tableMutex);
    if (tableUnavailable.load(std::memory_order_acquire))
        return MIDIUtil::kInvalidClient;
    const unsigned count = deviceTable.handleCount.load(std::memory_order_relaxed);
    unsigned index = 0;
    while (index < count && !deviceTable.handles[index].free.load(std::memory_order_relaxed))
        ++index;
    if (index == kMaxHandles)
        return MIDIUtil::kInvalidClient;

    MIDIUtil::MIDIEndpointRef endpoint = nullptr;
    const auto found = deviceTable.refs.find(device);
    if (found != deviceTable.refs.end()) {
        ++found->second.refCount;
        endpoint = found->second.endpoint;
    } else {
        if (const long result = MIDIUtil::Open(endpoint, device))
            return result;
        deviceTable.refs.emplace(device, TREF { endpoint, 1 });
    }

    THNDL& slot = deviceTable.handles[index];
    slot.endpoint.store(endpoint, std::memory_order_relaxed);
    slot.device = device;
    slot.free.store(false, std::memory_order_release);
    if (index == count)
        deviceTable.handleCount.store(count + 1, std::memory_order_release);
    handle = index;
    return 0;
}

void Close(unsigned handle)
{
    std::lock_guard lock(tableMutex);
    THNDL* slot = ownedSlot(handle);
    if (!slot)
        return;
    const auto found = deviceTable.refs.find(slot->device);
    if (found != deviceTable.refs.end() && --found->second.refCount <= 0) {
        MIDIUtil::Close(found->second.endpoint);
        deviceTable.refs.erase(found);
    }
    slot->free.store(true, std::memory_order_release);
    slot->endpoint.store(nullptr, std::memory_order_relaxed);
    const unsigned count = deviceTable.handleCount.load(std::memory_order_relaxed);
    if (handle + 1 == count)
        deviceTable.handleCount.store(count - 1, std::memory_order_release);
}

void Reset(unsigned handle)
{
    std::lock_guard lock(tableMutex);
    const THNDL* slot = ownedSlot(handle);
    if (!slot)
        return;
    const MIDIUtil::MIDIEndpointRef endpoint = slot->endpoint.load(std::memory_order_relaxed);
    for (unsigned long channel = 0; channel < 16; ++channel)
        MIDIUtil::ShortMsg(endpoint, 0x79B0 | channel); // Reset All Controllers
    for (unsigned long channel = 0; channel < 16; ++channel)
        MIDIUtil::ShortMsg(endpoint, 0x7BB0 | channel); // All Notes Off
    MIDIUtil::Reset(endpoint);
}

long ShortMsg(unsigned handle, unsigned long message) noexcept
{
    const THNDL* slot = nullptr;
    if (const long refused = checkHandle(handle, slot))
        return refused;
    return MIDIUtil::ShortMsg(slot->endpoint.load(std::memory_order_relaxed), message);
}

long LongMsg(unsigned handle, unsigned char* data, unsigned length) noexcept
{
    const THNDL* slot = nullptr;
    if (const long refused = checkHandle(handle, slot))
        return refused;
    return MIDIUtil::LongMsg(slot->endpoint.load(std::memory_order_relaxed), data, length);
}

unsigned SlotCount()
{
    std::lock_guard lock(tableMutex);
    return deviceTable.handleCount.load(std::memory_order_relaxed);
}

int DeviceRefCount(unsigned device)
{
    std::lock_guard lock(tableMutex);
    const auto found = deviceTable.refs.find(device);
    return found == deviceTable.refs.end() ? 0 : found->second.refCount;
}

} // namespace NMidiOut
