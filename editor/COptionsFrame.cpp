#include "editor/COptionsFrame.h"

#include "core/CTAVIguivst.h"
#include "editor/CLabel.h"
#include "editor/ParameterValue.h"
#include "editor/guiEditor.h"
#include "midifile/MidiNames.h"
#include "platform/Folders.h"
#include "routing/NMidiOut.h"
#include "toolkit/CBitmap.h"
#include "toolkit/COnOffButton.h"
#include "toolkit/COptionMenu.h"
#include "toolkit/CSlider.h"
#include "toolkit/Palette.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr long kSliderHandleImage = 112;
constexpr long kSliderBackgroundImage = 111;
constexpr long kHostOutImage = 121;
constexpr long kMidiOutImage = 123;
constexpr long kFileOutImage = 122;
constexpr long kCleanupImage = 127;
// The host message: it takes no MIDI events; it asked whether we send them; it did not ask.
constexpr long kHostRefusesImage = 125;
constexpr long kHostAskedImage = 124;
constexpr long kHostSilentImage = 126;
constexpr long kRightMargin = 11;
// The host message stands under the host output switch, in the host's group: one row lower,
// the device output switch (drawn after it) would hide it.
constexpr long kHostMessageX = 34;
constexpr long kHostMessageY = 32;
constexpr long kMenuStyle = kCheckStyle | k3DIn;
constexpr int kChannelCount = 16;
constexpr int kInstrumentCount = 128;

constexpr CColor kTextColor = Palette::kInk;
constexpr CColor kFieldColor = Palette::kField;

} // namespace

COptionsFrame::COptionsFrame(guiEditor* owner, const CRect& size, CFrame* frame)
    : CTAVIFrame(owner, size, frame)
{
    sliderHandle = new CBitmap(kSliderHandleImage);
    sliderHandle->setTransparentColor(kWhiteCColor);
    sliderBackground = new CBitmap(kSliderBackgroundImage);
    createControls(size);
}

COptionsFrame::~COptionsFrame()
{
    sliderHandle->forget();
    sliderBackground->forget();
}

void COptionsFrame::createControls(const CRect& size)
{
    createMessage();
    instrumentSlider = createSlider(22, 220, kInstrumentTag);
    instrumentLabel = createLabel(size, 22, 246, 0);
    instrumentLabel->setHoriAlign(kLeftText);
    hostOutButton = createOnOffButton(34, 9, kHostOutImage, kHostOutTag);
    midiOutButton = createOnOffButton(34, 64, kMidiOutImage, kMidiOutTag);
    fileOutButton = createOnOffButton(34, 117, kFileOutImage, kFileOutTag);
    createFileSelector();
    fileNameLabel = createLabel(size, 34, 141, kFileNameTag);
    fileNameLabel->setTransparency(false);
    fileNameLabel->setStyle(k3DIn);
    createDevicesMenu(size);
    cleanupButton = createOnOffButton(34, 172, kCleanupImage, kCleanupTag);
    createLookAheadMenu(size);
    createChannelMenu(size);
}

void COptionsFrame::createMessage()
{
    if (!editor->hostCanReceiveVstMidiEvent())
        messageImage = kHostRefusesImage;
    else if (editor->hostAskAsCanWeSendVstMidiEvent())
        messageImage = kHostAskedImage;
    else
        messageImage = kHostSilentImage;
    CBitmap* image = new CBitmap(messageImage);
    adopt(new CViewContainer(CRect(kHostMessageX, kHostMessageY, kHostMessageX + image->getWidth(),
                                 kHostMessageY + image->getHeight()),
        getFrame(), image));
    image->forget();
}

CHorizontalSlider* COptionsFrame::createSlider(long x, long y, long tag)
{
    const CRect rect(x, y, x + sliderBackground->getWidth(), y + sliderBackground->getHeight());
    return adopt(new CHorizontalSlider(rect, this, tag, x + 8,
        x + sliderBackground->getWidth() - sliderHandle->getWidth(), sliderHandle, sliderBackground,
        CPoint(0, 0), kLeft));
}

CLabel* COptionsFrame::createLabel(const CRect& pageSize, long x, long y, long tag)
{
    auto* label = new CLabel(
        CRect(x, y, pageSize.width() - kRightMargin, y + 17), "", tag != 0 ? this : nullptr, tag);
    setControlOptions(label);
    return adopt(label);
}

COnOffButton* COptionsFrame::createOnOffButton(long x, long y, long bitmapId, long tag)
{
    CBitmap* bitmap = new CBitmap(bitmapId);
    auto* button = new COnOffButton(
        CRect(x, y, x + bitmap->getWidth(), y + bitmap->getHeight() / 2), this, tag, bitmap);
    bitmap->forget();
    return adopt(button);
}

void COptionsFrame::createDevicesMenu(const CRect& size)
{
    devicesMenu = new COptionMenu(CRect(34, 89, size.width() - kRightMargin, 106), this, kDeviceTag,
        nullptr, nullptr, kMenuStyle);
    setControlOptions(devicesMenu);
    const unsigned count = NMidiOut::GetDeviceCount();
    for (unsigned i = 0; i < count; ++i)
        devicesMenu->addEntry(NMidiOut::DeviceToName(i).c_str());
    adopt(devicesMenu);
}

void COptionsFrame::createChannelMenu(const CRect& size)
{
    channelMenu = new COptionMenu(CRect(22, 201, size.width() - kRightMargin, 218), this,
        kChannelTag, nullptr, nullptr, kMenuStyle);
    setControlOptions(channelMenu);
    for (int channel = 1; channel <= kChannelCount; ++channel) {
        char text[32];
        std::snprintf(text, sizeof text, "Channel: %2d", channel);
        channelMenu->addEntry(text);
    }
    adopt(channelMenu);
}

void COptionsFrame::createLookAheadMenu(const CRect& size)
{
    // Right of the clean-up switch, on its row.
    const long left = cleanupButton->getViewSize().right + 4;
    lookAheadMenu = new COptionMenu(CRect(left, 172, size.width() - kRightMargin, 189), this,
        kLookAheadTag, nullptr, nullptr, kMenuStyle);
    setControlOptions(lookAheadMenu);
    lookAheadMenu->setFont(kNormalFontSmall);
    const int steps = static_cast<int>(kMaxLookAheadMs) / kLookAheadStepMs;
    for (int step = 0; step <= steps; ++step) {
        char text[32];
        std::snprintf(text, sizeof text, "Look-ahead %d ms", step * kLookAheadStepMs);
        lookAheadMenu->addEntry(text);
    }
    adopt(lookAheadMenu);
}

void COptionsFrame::createFileSelector()
{
    fileSelector = std::make_unique<SaveFileChooser>(
        editor->getTaviEffect(), "MIDI files (*.mid)", "mid", "Select MIDI file");
}

void COptionsFrame::setControlOptions(CParamDisplay* display)
{
    display->setFont(kNormalFont);
    display->setFontColor(kTextColor);
    display->setBackColor(kFieldColor);
    display->setFrameColor(kWhiteCColor);
    display->setHoriAlign(kLeftText);
}

void COptionsFrame::SetAndUpdate(CControl* control, float value)
{
    control->setValue(value);
    control->setDirty(true);
}

void COptionsFrame::outInstrument(float value)
{
    const long patch = wholeValue(clampValue(value, 0.0f, 1.0f) * 127.0f, 0, kInstrumentCount - 1);
    char text[300];
    std::snprintf(text, sizeof text, "%s", GMPatchNames[patch]);
    instrumentLabel->setLabel(text);
}

void COptionsFrame::outFilename()
{
    const std::string name = editor->getFileOutFileName();
    if (name.empty())
        fileNameLabel->setLabel(kNoFileNameText);
    else
        fileNameLabel->setLabel(shortPath(name, kShownNameLength).c_str());
}

void COptionsFrame::showCleanup()
{
    CTAVIguivst* effect = editor->getTaviEffect();
    SetAndUpdate(cleanupButton, effect->getParameter(kCleanupTag));
    const float ms = toUserValue(ParamTable[kParamLookAhead], effect->getParameter(kLookAheadTag));
    SetAndUpdate(lookAheadMenu, std::round(ms / static_cast<float>(kLookAheadStepMs)));
}

void COptionsFrame::getMidiOutFileName()
{
    if (!fileSelector)
        return;
    // The dialog starts at the file in use, so that a new name lands in the same folder.
    std::string initial = editor->getFileOutFileName();
    if (initial.empty())
        initial = "midi_out.mid";
    const std::string answer = fileSelector->choose(initial, CTAVIguivst::kFileNameSize);
    if (answer.empty())
        return;
    editor->setFileOutFileName(answer.c_str());
    outFilename();
    editor->chgParameter(kFileNameTag, 0.0f);
}

void COptionsFrame::valueChanged(CDrawContext*, CControl* control)
{
    const long tag = control->getTag();
    const float value = control->getValue();
    switch (tag) {
    case kInstrumentTag:
        outInstrument(value);
        editor->chgParameter(tag, value);
        break;
    case kDeviceTag:
    case kMidiOutTag:
    case kChannelTag:
    case kHostOutTag:
    case kFileOutTag:
        editor->chgParameter(tag, value);
        break;
    case kFileNameTag:
        getMidiOutFileName();
        break;
    case kCleanupTag:
        editor->chgParameter(tag, switchValue(value));
        break;
    case kLookAheadTag:
        editor->chgParameter(tag,
            fromUserValue(ParamTable[kParamLookAhead], value * static_cast<float>(kLookAheadStepMs)));
        break;
    default:
        break;
    }
    control->setDirty(true);
}

void COptionsFrame::setParameter(long index, float value)
{
    switch (index) {
    case kInstrumentTag:
        SetAndUpdate(instrumentSlider, clampValue(value, 0.0f, 1.0f));
        outInstrument(value);
        break;
    case kDeviceTag:
        // The menus ignore values they do not list (numbers out of range, NaN).
        SetAndUpdate(devicesMenu, value);
        break;
    case kMidiOutTag:
        SetAndUpdate(midiOutButton, switchValue(value));
        break;
    case kChannelTag:
        SetAndUpdate(channelMenu, value);
        break;
    case kHostOutTag:
        SetAndUpdate(hostOutButton, switchValue(value));
        break;
    case kFileNameTag:
        outFilename();
        break;
    case kFileOutTag:
        SetAndUpdate(fileOutButton, switchValue(value));
        fileOutButton->setDirty(true);
        break;
    case kCleanupTag:
    case kLookAheadTag:
        showCleanup();
        break;
    default:
        break;
    }
}
