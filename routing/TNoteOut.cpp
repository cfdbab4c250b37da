#include "routing/TNoteOut.h"

#include "routing/TNoteRecorder.h"

void TNoteOut::Open() noexcept
{
    if (recorder && recorder->active && !opened) {
        // The sounding notes are taken from the recorder's state at the end of the last
        // frame, not from the detector's live array: the detector rewrites that array on
        // the audio thread while a frame is being decided, and Open() may run on another
        // thread between frames. The two agree between frames, except right after a
        // recorder reset, when the next frame starts the still-sounding notes anyway (so
        // starting them here too would send each of them twice).
        const int count = recorder->noteCount;
        for (int i = 0; i < count; ++i)
            if (recorder->prevState[i])
                NoteOn(i);
    }
    stopped = false;
    opened = true;
}

void TNoteOut::Close() noexcept
{
    if (!opened)
        return;
    Stop();
    opened = false;
}

void TNoteOut::Stop() noexcept
{
    if (!opened || stopped)
        return;
    if (recorder) {
        const int count = recorder->noteCount;
        for (int i = 0; i < count; ++i)
            if (recorder->prevState[i])
                NoteOff(i);
    }
    stopped = true;
}

void TNoteOut::processNotes() noexcept
{
    if (!opened)
        return;
    if (recorder && recorder->noteState) {
        const int count = recorder->noteCount;
        const bool* current = recorder->noteState;
        const bool* previous = recorder->prevState;
        for (int i = 0; i < count; ++i) {
            if (current[i] && !previous[i])
                NoteOn(i);
            else if (!current[i] && previous[i])
                NoteOff(i);
        }
    }
    stopped = false;
}

void TmtNoteOut::Open() noexcept
{
    TNoteRecorder::ActiveLock hold(recorder);
    mtOpen();
}

void TmtNoteOut::Close() noexcept
{
    TNoteRecorder::ActiveLock hold(recorder);
    mtClose();
}
