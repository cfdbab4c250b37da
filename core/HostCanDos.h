#pragma once

// The host capabilities the effect asks about only to write the answers into the diagnostic
// log when a host opens it.
constexpr int kHostCanDoCount = 17;
extern const char* const hostCanDos[kHostCanDoCount];
