#pragma once

// A consumer of audio blocks.
class IWaveProcessor {
public:
    // Consumes `byteCount` bytes of audio at `data`. The concrete processor defines the
    // sample format; the detector takes signed 16-bit mono samples in native byte order and
    // ignores a trailing odd byte. Called on the audio thread.
    virtual void OnDataReceived(void* data, unsigned long byteCount) noexcept = 0;

    virtual ~IWaveProcessor() = default;
};
