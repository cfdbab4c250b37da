#pragma once

#include "core/SentNotes.h"
#include "toolkit/CControl.h"
#include "toolkit/CFrame.h"

#include <vector>

class CBitmap;
class COnOffButton;
class CTAVIFrame;
class CVolumeForm;
class guiEditor;

// The root view of the editor's window: the background, a header with four page buttons and a
// help button, the level display, and the page area that shows one of the four pages (main,
// equalizer, options, about). A page button cross-fades to its page and stores the page in
// the "Active Page" parameter (page index + 2), so that the host restores it.
// User-interface thread only.
class CPlugWindow : public CFrame, public CControlListener {
public:
    static constexpr long kPageCount = 4;
    static constexpr long kNoPage = 4;
    static constexpr long kPageTop = 38;
    static constexpr long kHelpTag = 4;
    static constexpr long kVolumeFormTag = 5;
    static constexpr long kActivePageParameter = 92;
    // F1 among the VST 2 virtual key codes.
    static constexpr unsigned char kHelpKey = 40;

    // The frame over the editor's system window, as large as `size` (units; `scale` pixels a
    // unit), with the background image, its controls and pages; shows the main page.
    CPlugWindow(const CRect& size, guiEditor* editor, CBitmap* background, double scale = 1.0);
    ~CPlugWindow() override;

    void valueChanged(CDrawContext* context, CControl* control) override;
    // 92 shows page trunc(value - 2) without a fade (values below 2 or above 5 show nothing
    // new); every other index goes to the four pages.
    void setParameter(long index, float value);
    // Adds a column (the levels and the notes sent) to the level display and marks it for
    // redrawing.
    void addVolume(const std::vector<unsigned char>& levels, const SentKeys& sent = {});
    long onKeyUp(VstKeyCode& keyCode) override;
    // Ctrl with + (or =), - and 0: the next larger or smaller scale, or the desktop's again;
    // other keys go to the frame.
    long onKeyDown(VstKeyCode& keyCode) override;
    // Opens the help page in the browser.
    void showHelp();

    // Shows page `index` (0 to 3), cross-fading from the page shown when `withFade` is set and
    // the editor is open. The page shown and indices above 3 change nothing; a page asked for
    // during a fade is shown when the fade is over.
    void showFrame(long index, bool withFade);

    long getCurrentPage() const { return currentPage; }
    CTAVIFrame* getPage(long index) const { return pages[index]; }
    COnOffButton* getPageButton(long index) const { return pageButtons[index]; }
    CVolumeForm* getVolumeForm() const { return volumeForm; }
    const CRect& getPageRect() const { return pageRect; }
    // How many cross-fades ran (for tests).
    long getFadeCount() const { return fadeCount; }

private:
    void createControls(const CRect& size);
    COnOffButton* createButton(long x, long y, long bitmapId, long tag);
    void createFrames(const CRect& size);
    // Cross-fades the page area from the page shown (still in the window) to page `to`, and
    // leaves page `to` in the window in its place.
    void fade(long from, long to);

    CRect pageRect;
    long currentPage = kNoPage;
    CTAVIFrame* pages[kPageCount] = {};
    COnOffButton* pageButtons[kPageCount] = {};
    CVolumeForm* volumeForm = nullptr;
    guiEditor* editor;
    long fadeCount = 0;
    bool fading = false;
    long deferredPage = kNoPage; // asked for during a fade
};
