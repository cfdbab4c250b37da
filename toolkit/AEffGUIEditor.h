#pragma once

#include "core/AEffEditor.h"

#include <atomic>
#include <cstdint>

class CFrame;

// The base of the plug-in's editor: the host's editor opcodes reach the toolkit's frame
// through it. It holds the editor rectangle handed to the host, the root frame and the
// update flag. The derived editor builds its frame in open(window) (a CFrame over `window`,
// the host's X11 window) and destroys it in close().
//
// Threads: everything on the host's user-interface thread, except postUpdate (any thread).
class AEffGUIEditor : public AEffEditor {
public:
    // Registers with the effect, sets the has-editor flag, notes the time and finds the
    // plug-in's bundle (for the images) from the shared object that holds this code.
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override;

    VstIntPtr getRect(ERect** rect) override;
    // Sets the update flag and remembers the window; answers 0 (the derived editor answers 1
    // once its frame exists).
    VstIntPtr open(void* window) override;
    // Destroys the frame if the derived editor left one.
    void close() override;
    // Runs a pending update (clearing the flag), then lets the frame idle.
    void idle() override;
    void draw(ERect* rect) override;
    VstIntPtr mouse(VstInt32 x, VstIntPtr y) override;
    VstIntPtr onKeyDown(VstKeyCode& keyCode) override;
    VstIntPtr onKeyUp(VstKeyCode& keyCode) override;
    VstIntPtr setKnobMode(VstInt32 mode) override;
    // Only sets the update flag; the plug-in's editor replaces it.
    void setParameter(VstInt32 index, float value) override;
    virtual bool onWheel(float distance);
    // The host's window has a new size (pixels), reported by the frame from its events; the
    // default does nothing.
    virtual void parentResized(long width, long height);

    // Parameter gestures for the host.
    virtual void beginEdit(long index);
    virtual void endEdit(long index);

    // The idle pump for long mouse gestures: at most every 100 ms it runs idle() and the
    // host's audioMasterIdle (marked as being inside that call); in between it sleeps 4 ms
    // at a time, so a tracking loop does not spin.
    void doIdleStuff();
    // Asks for a redraw at the next idle. Any thread.
    void postUpdate() { updateFlag.store(true, std::memory_order_relaxed); }
    bool isUpdatePending() const { return updateFlag.load(std::memory_order_relaxed); }

    CFrame* getFrame() const { return frame; }
    void* getSystemWindow() const { return systemWindow; }
    static long getKnobMode() { return knobMode; }

    // Milliseconds of a monotonic clock counted in 1/60 s ticks (tick count * 1000 / 60).
    static std::uint32_t getTicks();
    // Waits ms milliseconds in whole ticks (1/60 s, truncating: under 17 ms does not wait).
    static void wait(std::uint32_t ms);

protected:
    ERect rect {};
    CFrame* frame = nullptr;
    std::atomic<bool> updateFlag { false };
    std::uint32_t lastTicks = 0;
    std::uint32_t nextIdleTime = 0;
    static long knobMode;
};
