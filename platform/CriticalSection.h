#pragma once

// Critical sections: a lock that the thread holding it may enter again (a recursive mutex).
// The note recorder serialises its frames against setting changes and listener switches with
// one; autostart opens listeners from inside a frame, which is why re-entry must work.
//
// Each function answers a status: kCSNoErr on success, kCSParamErr for a missing section.
// All four are safe from any thread; pEnterCS waits without a time limit.

struct TCriticalSection;
using CriticalSectionID = TCriticalSection*;

constexpr int kCSNoErr = 0;
constexpr int kCSParamErr = -50;

// Creates a section into `id`. Any thread; allocates, so not on the audio thread.
int pInitCS(CriticalSectionID& id);

// Destroys the section and sets `id` to null. Nobody may hold or wait for it.
int pDeleteCS(CriticalSectionID& id);

// Enters the section, waiting as long as another thread holds it.
int pEnterCS(CriticalSectionID id) noexcept;

// Leaves the section once; the calling thread must hold it.
int pLeaveCS(CriticalSectionID id) noexcept;

// Holds a section for the lifetime of a scope. A null section is not locked.
class TCSLocker {
public:
    explicit TCSLocker(CriticalSectionID id) noexcept
        : id_(id)
    {
        pEnterCS(id_);
    }
    ~TCSLocker() { pLeaveCS(id_); }
    TCSLocker(const TCSLocker&) = delete;
    TCSLocker& operator=(const TCSLocker&) = delete;

private:
    CriticalSectionID id_;
};
