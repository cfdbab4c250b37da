#include "platform/CriticalSection.h"

#include <mutex>
#include <new>

struct TCriticalSection {
    std::recursive_mutex mutex;
};

int pInitCS(CriticalSectionID& id)
{
    id = new (std::nothrow) TCriticalSection;
    return id ? kCSNoErr : kCSParamErr;
}

int pDeleteCS(CriticalSectionID& id)
{
    if (!id)
        return kCSParamErr;
    delete id;
    id = nullptr;
    return kCSNoErr;
}

int pEnterCS(CriticalSectionID id) noexcept
{
    if (!id)
        return kCSParamErr;
    // recursive_mutex::lock throws only for resource exhaustion or a deadlock it detects;
    // neither can be reported to a caller on the audio thread, so a failure ends the process
    // through noexcept rather than leaving the section silently unlocked.
    id->mutex.lock();
    return kCSNoErr;
}

int pLeaveCS(CriticalSectionID id) noexcept
{
    if (!id)
        return kCSParamErr;
    id->mutex.unlock();
    return kCSNoErr;
}
