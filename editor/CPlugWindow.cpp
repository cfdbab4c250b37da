#include "editor/CPlugWindow.h"

#include "editor/CAboutFrame.h"
#include "editor/CEqualizerFrame.h"
#include "editor/CMainFrame.h"
#include "editor/COptionsFrame.h"
#include "editor/CVolumeForm.h"
#include "editor/guiEditor.h"
#include "platform/DesktopOpen.h"
#include "toolkit/Bundle.h"
#include "toolkit/CBitmap.h"
#include "toolkit/CKickButton.h"
#include "toolkit/COffscreenContext.h"
#include "toolkit/COnOffButton.h"

#include <cmath>
#include <memory>

namespace {

// Header images: the four page buttons in page order, and the help button.
constexpr long kPageButtonImages[CPlugWindow::kPageCount] = { 117, 116, 114, 115 };
constexpr long kPageButtonX[CPlugWindow::kPageCount] = { 20, 92, 164, 236 };
constexpr long kHeaderY = 15;
constexpr long kHelpImage = 133;
constexpr long kHelpX = 338;
// Page backgrounds: main, equalizer, options, about.
constexpr long kMainBackground = 113;
constexpr long kEqualizerBackground = 118;
constexpr long kOptionsBackground = 128;
constexpr long kAboutBackground = 135;
const CRect kVolumeFormRect(269, 48, 389, 300);

// Cross-fade steps: alpha 256, 248, ... 8 on a 0-255 scale (mod 256).
constexpr int kFadeStart = 256;
constexpr int kFadeStep = 8;
constexpr std::uint32_t kFadeWaitMs = 7;

} // namespace

CPlugWindow::CPlugWindow(const CRect& size, guiEditor* owner, CBitmap* background, double scale)
    : CFrame(size, owner->getSystemWindow(), owner, scale)
    , editor(owner)
{
    setBackground(background);
    createControls(size);
    showFrame(0, false);
}

CPlugWindow::~CPlugWindow()
{
    // The page shown goes with the frame's other views; the others are released here.
    for (long i = 0; i < kPageCount; ++i) {
        if (pages[i] && i != currentPage)
            pages[i]->forget();
    }
}

void CPlugWindow::createControls(const CRect& size)
{
    volumeForm = new CVolumeForm(kVolumeFormRect, this, kVolumeFormTag);
    addView(volumeForm);
    for (long i = 0; i < kPageCount; ++i)
        pageButtons[i] = createButton(kPageButtonX[i], kHeaderY, kPageButtonImages[i], i);
    addView(::createButton(kHelpX, kHeaderY, kHelpImage, kHelpTag, this));
    createFrames(size);
}

COnOffButton* CPlugWindow::createButton(long x, long y, long bitmapId, long tag)
{
    CBitmap* bitmap = new CBitmap(bitmapId);
    COnOffButton* button = new COnOffButton(
        CRect(x, y, x + bitmap->getWidth(), y + bitmap->getHeight() / 2), this, tag, bitmap);
    addView(button);
    bitmap->forget();
    return button;
}

void CPlugWindow::createFrames(const CRect&)
{
    CBitmap* mainImage = new CBitmap(kMainBackground);
    CBitmap* equalizerImage = new CBitmap(kEqualizerBackground);
    CBitmap* aboutImage = new CBitmap(kAboutBackground);
    CBitmap* optionsImage = new CBitmap(kOptionsBackground);

    pageRect = CRect(0, kPageTop, mainImage->getWidth(), kPageTop + mainImage->getHeight());
    pageRect.normalize();
    pages[0] = new CMainFrame(editor, pageRect, this);
    pages[1] = new CEqualizerFrame(editor, pageRect, this);
    pages[2] = new COptionsFrame(editor, pageRect, this);
    pages[3] = new CAboutFrame(editor, pageRect, this);
    pages[0]->setBackground(mainImage);
    pages[1]->setBackground(equalizerImage);
    pages[2]->setBackground(optionsImage);
    pages[3]->setBackground(aboutImage);

    mainImage->forget();
    equalizerImage->forget();
    aboutImage->forget();
    optionsImage->forget();
}

void CPlugWindow::showFrame(long index, bool withFade)
{
    // The fade gives the editor idle time, in which a click or the host may ask for another
    // page: that page follows once the fade is over.
    if (fading) {
        if (index >= 0 && index < kPageCount)
            deferredPage = index;
        return;
    }
    if (index == currentPage || index < 0 || index >= kPageCount)
        return;
    bool removed = false;
    bool faded = false;
    if (currentPage < kPageCount) {
        if (withFade && editor->isEditorOpen()) {
            fade(currentPage, index); // leaves the new page in the window
            faded = true;
        } else {
            removeView(pages[currentPage], false); // kept alive for later
        }
        removed = true;
        pageButtons[currentPage]->setValue(0.0f);
    }
    if (!faded)
        addView(pages[index]);
    // The frame does not mark a top-level view dirty when it is added.
    pages[index]->setDirty(true);
    pageButtons[index]->setValue(1.0f);
    currentPage = index;
    if (removed && !faded)
        setDirty(true);
    if (deferredPage != kNoPage) {
        const long next = deferredPage;
        deferredPage = kNoPage;
        showFrame(next, false);
    }
}

void CPlugWindow::fade(long from, long to)
{
    ++fadeCount;
    fading = true;
    const long width = pageRect.width();
    const long height = pageRect.height();
    const CRect area(0, 0, width, height);

    // Each page drawn where it stands, shifted so that the page area lands at (0, 0). The old
    // page is drawn while it is still in the window, the new one once it is, so that both
    // draw with every part they have (sliders and buffered controls draw through offscreen
    // contexts made when they are attached).
    auto render = [&](CTAVIFrame* page) {
        CBitmap* image = new CBitmap(*this, width, height);
        COffscreenContext context(nullptr, image, true);
        context.offset = CPoint(-pageRect.left, -pageRect.top);
        page->draw(&context);
        return image;
    };
    CBitmap* oldImage = render(pages[from]);
    removeView(pages[from], false);
    addView(pages[to]);
    CBitmap* newImage = render(pages[to]);

    std::unique_ptr<CDrawContext> windowContext(createDrawContext());
    COffscreenContext mix(this, width, height);
    oldImage->draw(&mix, area);
    for (int n = kFadeStart; n >= kFadeStep; n -= kFadeStep) {
        oldImage->drawAlphaBlend(&mix, area, CPoint(0, 0), static_cast<unsigned char>(n % 256));
        newImage->drawAlphaBlend(
            &mix, area, CPoint(0, 0), static_cast<unsigned char>((256 - n) % 256));
        mix.copyFrom(windowContext.get(), pageRect, CPoint(0, 0));
        flushWindow();
        AEffGUIEditor::wait(kFadeWaitMs);
        doIdleStuff();
    }
    oldImage->forget();
    newImage->forget();
    fading = false;
}

void CPlugWindow::valueChanged(CDrawContext*, CControl* control)
{
    const long tag = control->getTag();
    if (tag >= 0 && tag < kPageCount) {
        if (control->getValue() > 0.0f) {
            showFrame(tag, true);
            editor->chgParameter(kActivePageParameter, static_cast<float>(tag + 2));
        } else {
            control->setValue(1.0f); // the lit button cannot be switched off
        }
    } else if (tag == kHelpTag) {
        if (control->getValue() == 0.0f)
            showHelp();
    }
}

void CPlugWindow::setParameter(long index, float value)
{
    if (index == kActivePageParameter) {
        // Below 2 (1.5 too, whose page would truncate to 0) selects nothing.
        if (std::isfinite(value) && value >= 2.0f) {
            const double page = std::trunc(static_cast<double>(value) - 2.0);
            if (page >= 0.0 && page < kPageCount)
                showFrame(static_cast<long>(page), false);
        }
        return;
    }
    for (CTAVIFrame* page : pages) {
        if (page)
            page->setParameter(index, value);
    }
}

void CPlugWindow::addVolume(const std::vector<unsigned char>& levels, const SentKeys& sent)
{
    if (!volumeForm)
        return;
    volumeForm->addVolume(levels, sent);
    volumeForm->setDirty(true);
}

long CPlugWindow::onKeyDown(VstKeyCode& keyCode)
{
    // The modifier bit of the Ctrl key (VstKeyCode: 1 Shift, 2 Alt, 4 Ctrl).
    constexpr unsigned char kCtrl = 4;
    if ((keyCode.modifier & kCtrl) && !getModalView()) {
        const char key = keyCode.character;
        const int direction = key == '+' || key == '=' ? 1 : key == '-' ? -1 : key == '0' ? 0 : 2;
        if (direction != 2) {
            editor->stepScale(direction);
            return 1;
        }
    }
    return CFrame::onKeyDown(keyCode);
}

long CPlugWindow::onKeyUp(VstKeyCode& keyCode)
{
    if (keyCode.virt == kHelpKey) {
        showHelp();
        return 1;
    }
    return CFrame::onKeyUp(keyCode);
}

void CPlugWindow::showHelp()
{
    showAppleHelpFile(getBundlePath().c_str());
}
