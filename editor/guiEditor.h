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

    VstIntPtr open(void* window) override;
    void close() override;
    void idle() override;
    void setParameter(VstInt32 index, float value) override;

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

    CTAVIguivst* taviEffect; // the effect, not owned (the base's `effect` as its own class)
    CBitmap* background = nullptr;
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
