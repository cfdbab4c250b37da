#pragma once

#include "core/VstInterface.h"

class AudioEffect;

// The editor seen from the dispatcher. The effect owns at most one; the plug-in's window
// (AEffGUIEditor and its derived editor) implements it. Every call comes from the host's
// user-interface thread. The defaults are those of an editor without a window.
class AEffEditor {
public:
    // Registers the editor with the effect, which owns it from then on and sets the
    // has-editor flag of the host record.
    explicit AEffEditor(AudioEffect* effect);
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // Stores the address of the editor's rectangle in *rect; answers 1 when it did.
    virtual VstIntPtr getRect(ERect** rect);
    // Opens the editor inside the host's window (an X11 window id on Linux).
    virtual VstIntPtr open(void* window);
    virtual void close() { systemWindow = nullptr; }
    virtual void draw(ERect* /*rect*/) { }
    virtual VstIntPtr mouse(VstInt32 /*x*/, VstIntPtr /*y*/) { return 0; }
    virtual VstIntPtr key(VstIntPtr /*keyCode*/) { return 0; }
    virtual void idle() { }
    virtual void top() { }
    virtual void sleep() { }
    // Key events; -1 means "not handled" (no open frame).
    virtual VstIntPtr onKeyDown(VstKeyCode& /*keyCode*/) { return -1; }
    virtual VstIntPtr onKeyUp(VstKeyCode& /*keyCode*/) { return -1; }
    virtual VstIntPtr setKnobMode(VstInt32 /*mode*/) { return 1; }
    // Called after the host or the effect changed a parameter.
    virtual void setParameter(VstInt32 /*index*/, float /*value*/) { }
    // The host's content scale (pixels per unit of the editor's base size); false when the
    // editor cannot draw at another scale.
    virtual bool setContentScale(float /*scale*/) { return false; }

    AudioEffect* getEffect() const { return effect; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr;
};
