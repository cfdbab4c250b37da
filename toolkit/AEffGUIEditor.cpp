#include "toolkit/AEffGUIEditor.h"

#include "core/AudioEffectX.h"
#include "toolkit/Bundle.h"
#include "toolkit/CFrame.h"

#include <chrono>
#include <filesystem>
#include <thread>

long AEffGUIEditor::knobMode = 0;

namespace {

// The bundle of the shared object that holds the toolkit, when it lies in one (the plug-in);
// programs and tests that link the toolkit themselves set the bundle path instead.
void initBundle()
{
    const std::string bundle = findBundleOf(reinterpret_cast<const void*>(&initBundle));
    std::error_code error;
    if (!bundle.empty() && std::filesystem::is_directory(bundle + "/Contents/Resources", error))
        setBundlePath(bundle);
}

} // namespace

AEffGUIEditor::AEffGUIEditor(AudioEffect* owner)
    : AEffEditor(owner)
{
    if (effect)
        effect->hasEditor(true);
    lastTicks = getTicks();
    initBundle();
}

AEffGUIEditor::~AEffGUIEditor()
{
    if (frame) {
        frame->forget();
        frame = nullptr;
    }
}

std::uint32_t AEffGUIEditor::getTicks()
{
    using namespace std::chrono;
    const auto ticks = duration_cast<duration<std::int64_t, std::ratio<1, 60>>>(
        steady_clock::now().time_since_epoch())
                           .count();
    return static_cast<std::uint32_t>(ticks * 1000 / 60);
}

void AEffGUIEditor::wait(std::uint32_t ms)
{
    const std::uint32_t ticks = ms * 60 / 1000;
    if (ticks > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(ticks * 1000000LL / 60));
}

VstIntPtr AEffGUIEditor::getRect(ERect** answer)
{
    if (!answer)
        return 0;
    *answer = &rect;
    return 1;
}

VstIntPtr AEffGUIEditor::open(void* window)
{
    postUpdate();
    return AEffEditor::open(window);
}

void AEffGUIEditor::close()
{
    if (frame) {
        frame->forget();
        frame = nullptr;
    }
    AEffEditor::close();
}

void AEffGUIEditor::idle()
{
    // A pending update needs nothing more: the controls that changed are dirty, and the
    // frame's idle redraws what is dirty.
    updateFlag.store(false, std::memory_order_relaxed);
    if (frame)
        frame->idle();
}

void AEffGUIEditor::draw(ERect* /*rect*/)
{
    if (frame)
        frame->draw();
}

VstIntPtr AEffGUIEditor::mouse(VstInt32 x, VstIntPtr y)
{
    if (!frame)
        return 0;
    CDrawContext* context = frame->createDrawContext();
    CPoint where(x, static_cast<long>(y));
    frame->mouse(context, where, -1);
    delete context;
    frame->flushWindow();
    return 1;
}

VstIntPtr AEffGUIEditor::onKeyDown(VstKeyCode& keyCode)
{
    return frame ? frame->onKeyDown(keyCode) : -1;
}

VstIntPtr AEffGUIEditor::onKeyUp(VstKeyCode& keyCode)
{
    return frame ? frame->onKeyUp(keyCode) : -1;
}

VstIntPtr AEffGUIEditor::setKnobMode(VstInt32 mode)
{
    knobMode = mode;
    return 1;
}

void AEffGUIEditor::setParameter(VstInt32 /*index*/, float /*value*/)
{
    postUpdate();
}

bool AEffGUIEditor::onWheel(float distance)
{
    if (!frame)
        return false;
    CDrawContext* context = frame->createDrawContext();
    const bool handled = frame->onWheel(context, frame->getCurrentLocation(), distance);
    delete context;
    return handled;
}

void AEffGUIEditor::parentResized(long /*width*/, long /*height*/)
{ }

void AEffGUIEditor::beginEdit(long index)
{
    if (auto* host = dynamic_cast<AudioEffectX*>(effect))
        host->beginEdit(static_cast<VstInt32>(index));
}

void AEffGUIEditor::endEdit(long index)
{
    if (auto* host = dynamic_cast<AudioEffectX*>(effect))
        host->endEdit(static_cast<VstInt32>(index));
}

void AEffGUIEditor::doIdleStuff()
{
    std::uint32_t now = getTicks();
    if (now < nextIdleTime) {
        // Not yet time for the next idle: rest a little so a tracking loop does not spin,
        // but keep the window's picture current.
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        now += 4;
        if (frame)
            frame->idle();
        if (now + 50 < nextIdleTime)
            return;
    }
    idle();
    nextIdleTime = now + 100;
    if (effect)
        effect->masterIdle();
}
