#pragma once

#include "editor/ParameterMailbox.h"
#include "platform/MessageWindow.h"
#include "toolkit/AEffGUIEditor.h"

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

class CBitmap;
class CPlugWindow;
class CTAVIguivst;

// The plug-in's editor: what the host's editor opcodes reach. open builds the window
// (CPlugWindow) in the host's window, pushes every parameter to it and shows the stored page;
// idle feeds the level display and lets the window redraw; close destroys the window. Without
// an X server, open answers 0 and says why (a message and a line in the log).
//
// Scale: the window is its base size (the background image's, 400 x 312) times a scale factor:
// the one the user chose (a new size of the host's window, or Ctrl with +, - and 0; kept in the
// effect's state), else the host's content scale (setContentScale), else the desktop's
// (DesktopScale.h). A new scale while the window is open rebuilds the window at the end of
// the idle call (keeping the level display's picture) and asks the host for the new size.
//
// Threads: open, close, idle, chgParameter and the getters run on the host's user-interface
// thread. setParameter may come from any thread: on the thread that opened the editor it
// reaches the pages at once; from any other (a host automating from its audio thread) the value
// waits in a mailbox, without lock or allocation, until the next idle call applies it. No X
// call ever happens outside the user-interface thread.
class guiEditor : public AEffGUIEditor {
public:
    static constexpr int kBackgroundImage = 103;
    // Parameters pushed to the window at open: the whole table.
    static constexpr long kParameterCount = ParameterMailbox::kSize;

    // Loads the window's background image, whose size is the editor's rectangle.
    explicit guiEditor(CTAVIguivst* effect);
    ~guiEditor() override;

    VstIntPtr getRect(ERect** rect) override;
    VstIntPtr open(void* window) override;
    void close() override;
    void idle() override;
    void setParameter(VstInt32 index, float value) override;
    bool setContentScale(float scale) override;
    // The host's window is width x height pixels: the largest scale in quarter steps whose
    // window fits in it (1 to 4), kept as the user's choice.
    void parentResized(long width, long height) override;

    // The user's step to the next larger (+1) or smaller (-1) scale of kScaleSteps, or (0)
    // back to the host's or desktop's scale.
    void stepScale(int direction);
    // The scale the window is drawn at (or will be, before it opens).
    double getScale() const { return scale; }
    static constexpr double kMinScale = 1.0;
    static constexpr double kMaxScale = 4.0;
    static constexpr double kScaleSteps[] = { 1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0 };

    // A page reports a user change: the effect applies it and tells the host (automation).
    void chgParameter(long index, float value);
    // The effect's output file name (a copy) and a new one chosen in the file dialog.
    std::string getFileOutFileName() const;
    bool setFileOutFileName(const char* name);
    bool hostCanReceiveVstMidiEvent();
    bool hostAskAsCanWeSendVstMidiEvent();
    // Adds a column to the level display at most once per 50 ms slot.
    void updateVolumeForm();

    CTAVIguivst* getTaviEffect() const { return taviEffect; }
    bool isEditorOpen() const { return isOpen.load(std::memory_order_acquire); }
    CPlugWindow* getWindow() const { return window; }

private:
    void applyPending();
    // The scale the window should have now, and the editor's rectangle at it.
    double wantedScale();
    void useScale(double newScale);
    // Rebuilds an open window at the wanted scale when it differs, and tells the host.
    void followScale();

    CTAVIguivst* taviEffect; // the effect, not owned (the base's `effect` as its own class)
    CBitmap* background = nullptr;
    double scale = 1.0;
    double hostScale = 0.0; // 0: the host said none
    bool scalePending = false; // a new scale for the open window, at the end of idle
    std::vector<unsigned char> levels;
    std::atomic<bool> isOpen { false };
    // True from the start of open to close: values posted meanwhile reach the window.
    std::atomic<bool> accepting { false };
    CPlugWindow* window = nullptr;
    std::uint32_t lastLevelSlot = 0;
    ParameterMailbox mailbox;
    // The thread that opened the editor; read by every thread that sets a parameter.
    std::atomic<std::thread::id> uiThread {};
    // Nested idle calls in progress (a fade or a drag gives idle time from inside one), and a
    // close asked for meanwhile.
    int idleDepth = 0;
    bool closePending = false;
    // Messages shown on the user-interface thread become windows while the editor is open.
    std::optional<MessageWindowScope> messageWindows;
};
