#include "editor/guiEditor.h"

#include "core/CTAVIguivst.h"
#include "editor/CPlugWindow.h"
#include "editor/CVolumeForm.h"
#include "platform/MemLog.h"
#include "platform/ShowMessage.h"
#include "resources/ImagePainter.h"
#include "toolkit/CBitmap.h"
#include "toolkit/DesktopScale.h"
#include "toolkit/ScaledSurface.h"

#include <algorithm>
#include <cmath>

guiEditor::guiEditor(CTAVIguivst* owner)
    : AEffGUIEditor(owner)
    , taviEffect(owner)
{
    // The images are drawn again at every scale but 1 by the code that made them.
    CBitmap::setPainter(&ImagePainter::drawImage);
    background = new CBitmap(kBackgroundImage);
    useScale(1.0);
}

double guiEditor::wantedScale()
{
    const double chosen = taviEffect->getEditorScale();
    if (chosen > 0)
        return std::clamp(chosen, kMinScale, kMaxScale);
    if (hostScale > 0)
        return hostScale;
    return desktopScale();
}

void guiEditor::useScale(double newScale)
{
    scale = newScale;
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<std::int16_t>(pixelsFor(background->getHeight(), scale));
    rect.right = static_cast<std::int16_t>(pixelsFor(background->getWidth(), scale));
}

VstIntPtr guiEditor::getRect(ERect** answer)
{
    if (!window)
        useScale(wantedScale());
    return AEffGUIEditor::getRect(answer);
}

bool guiEditor::setContentScale(float hostFactor)
{
    if (!std::isfinite(hostFactor) || hostFactor <= 0.0f)
        return false;
    hostScale = std::clamp(static_cast<double>(hostFactor), kMinScale, kMaxScale);
    scalePending = window != nullptr;
    return true;
}

void guiEditor::parentResized(long width, long height)
{
    // Smaller than the base size: a host window not yet laid out, not a choice.
    if (!window || width < background->getWidth() || height < background->getHeight())
        return;
    const double fits = std::min(static_cast<double>(width) / background->getWidth(),
        static_cast<double>(height) / background->getHeight());
    // In quarter steps: the room a host leaves around the editor (Ardour's window is as wide as
    // its toolbar and a few rows taller) changes nothing, and every scale is one that draws
    // its lines on whole pixels at 1x, 2x and 4x.
    const double chosen = std::clamp(std::floor(fits * 4.0 + 1e-9) / 4.0, kMinScale, kMaxScale);
    if (pixelsFor(background->getWidth(), chosen) == rect.right
        && pixelsFor(background->getHeight(), chosen) == rect.bottom)
        return;
    taviEffect->setEditorScale(static_cast<float>(chosen));
    scalePending = true;
}

void guiEditor::stepScale(int direction)
{
    double next = 0.0;
    if (direction > 0) {
        const auto* above
            = std::upper_bound(std::begin(kScaleSteps), std::end(kScaleSteps), scale + 1e-6);
        next = above != std::end(kScaleSteps) ? *above : kMaxScale;
    } else if (direction < 0) {
        next = kMinScale;
        for (double step : kScaleSteps)
            if (step < scale - 1e-6)
                next = step;
    }
    taviEffect->setEditorScale(static_cast<float>(next));
    scalePending = true;
}

void guiEditor::followScale()
{
    scalePending = false;
    const double wanted = wantedScale();
    if (!window || wanted == scale)
        return;
    // A new window at the new scale in the same host window; the level display keeps its
    // picture, which the old window hands over before it goes.
    void* parent = systemWindow;
    CPlugWindow* old = window;
    old->remember();
    close();
    useScale(wanted);
    if (open(parent) && window && old->getVolumeForm() && window->getVolumeForm())
        window->getVolumeForm()->copyPicture(*old->getVolumeForm());
    old->forget();
    taviEffect->sizeWindow(rect.right, rect.bottom);
}

guiEditor::~guiEditor()
{
    if (window)
        close();
    if (background)
        background->forget();
}

VstIntPtr guiEditor::open(void* systemWindow)
{
    // Inside our own idle time (a host that reopens from its idle callback) the window in use
    // cannot be replaced.
    if (idleDepth > 0)
        return 0;
    if (window)
        close();
    AEffGUIEditor::open(systemWindow);
    uiThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    mailbox.clear();
    // From here on, values from other threads wait in the mailbox: none is lost between the
    // reading of the effect's values below and the first idle call.
    accepting.store(true, std::memory_order_release);
    useScale(wantedScale());
    window = new CPlugWindow(
        CRect(0, 0, background->getWidth(), background->getHeight()), this, background, scale);
    frame = window;
    // Without an X server there is nothing to show: the host hears that the editor did not
    // open, and the user why.
    const std::string failure = window->getDisplayFailure();
    if (!failure.empty()) {
        close();
        MemLog::Get().line() << "Editor not opened: " << failure;
        showMessage(failure.c_str(), "Editor not opened");
        return 0;
    }
    for (long index = 0; index < kParameterCount; ++index)
        window->setParameter(index, taviEffect->getParameter(static_cast<VstInt32>(index)));
    messageWindows.emplace();
    // The notes sent while the editor was closed belong to no column.
    taviEffect->takeSentKeys();
    isOpen.store(true, std::memory_order_release);
    return 1;
}

void guiEditor::close()
{
    isOpen.store(false, std::memory_order_release);
    accepting.store(false, std::memory_order_release);
    // A host may close the editor from the idle callback that a fade or a slider drag gives it
    // (audioMasterIdle): the window is still at work further up the stack, so it goes when the
    // outermost idle call returns.
    if (idleDepth > 0) {
        closePending = true;
        return;
    }
    closePending = false;
    messageWindows.reset();
    window = nullptr;
    AEffGUIEditor::close(); // destroys the frame: the window and every view it holds
    frame = nullptr;
}

void guiEditor::idle()
{
    ++idleDepth;
    applyPending();
    updateVolumeForm();
    AEffGUIEditor::idle();
    --idleDepth;
    if (idleDepth == 0 && closePending)
        close();
    else if (idleDepth == 0 && scalePending)
        followScale();
}

void guiEditor::applyPending()
{
    if (!isEditorOpen() || !window)
        return;
    mailbox.drain([this](int index, float value) { window->setParameter(index, value); });
}

void guiEditor::setParameter(VstInt32 index, float value)
{
    if (accepting.load(std::memory_order_acquire)) {
        // Only the editor's own thread looks at the window; every other thread posts.
        if (std::this_thread::get_id() == uiThread.load(std::memory_order_relaxed) && isEditorOpen()
            && window)
            window->setParameter(index, value);
        else
            mailbox.post(index, value);
    }
    postUpdate();
}

void guiEditor::chgParameter(long index, float value)
{
    taviEffect->chgParameter(static_cast<VstInt32>(index), value);
}

std::string guiEditor::getFileOutFileName() const
{
    return taviEffect->copyOutputFileName();
}

bool guiEditor::setFileOutFileName(const char* name)
{
    return taviEffect->setOutputFileName(name);
}

bool guiEditor::hostCanReceiveVstMidiEvent()
{
    return taviEffect->hostCanReceiveVstMidiEvent();
}

bool guiEditor::hostAskAsCanWeSendVstMidiEvent()
{
    return taviEffect->hostAskedForMidiEvents();
}

void guiEditor::updateVolumeForm()
{
    const std::uint32_t slot = getTicks() / 50;
    if (slot != lastLevelSlot && isEditorOpen() && window) {
        taviEffect->getIntenseToVector(levels);
        window->addVolume(levels, taviEffect->takeSentKeys());
    }
    lastLevelSlot = slot;
}

AEffEditor* createTAVIGUIEditor(CTAVIguivst* effect)
{
    return new guiEditor(effect);
}
