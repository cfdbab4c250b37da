#include "core/LevelTap.h"

#include "routing/TNoteOut.h"
#include "routing/TNoteRecorder.h"

namespace {

// A listener that sends nothing: once per frame it hands the frame's levels to the tap.
class TLevelTapOut : public TNoteOut {
public:
    explicit TLevelTapOut(const TaviLevelTap& t)
        : tap(t)
    { }
    void NoteOn(int) noexcept override { }
    void NoteOff(int) noexcept override { }
    void Open() noexcept override { }
    void Close() noexcept override { }
    void Stop() noexcept override { }
    void process() noexcept override
    {
        if (recorder && recorder->noteLevel && recorder->noteState && tap.onFrame)
            tap.onFrame(tap.user, recorder->noteLevel, recorder->noteState, recorder->noteCount);
    }

private:
    TaviLevelTap tap;
};

} // namespace

void setLevelTap(TNoteRecorder& recorder, const TaviLevelTap* tap)
{
    for (TNoteOut* listener : recorder.GetListeners()) {
        if (dynamic_cast<TLevelTapOut*>(listener)) {
            recorder.removeListener(listener);
            listener->Destroy();
        }
    }
    if (tap && tap->onFrame)
        recorder.addListener(new TLevelTapOut(*tap));
}
