#pragma once

#include "core/VstInterface.h"
#include "editor/CTAVIFrame.h"
#include "editor/SaveFileChooser.h"

#include <memory>

class CHorizontalSlider;
class CLabel;
class CNativeFileSelector;
class COnOffButton;
class COptionMenu;
class CParamDisplay;
class CViewContainer;

// The options page: the three output routes of the effect. Output to the host (91), to a MIDI
// device (89) with its device (88), channel (90) and instrument (87), and to a MIDI file (94)
// with its file name (a click on the name opens the save dialog; 93 tells the effect). A
// picture tells whether the host takes the plug-in's MIDI events. The clean-up of the notes
// (95) with its look-ahead (96), chosen in whole 10 ms frames from a menu that shows it in ms.
// User-interface thread only.
class COptionsFrame : public CTAVIFrame {
public:
    static constexpr long kInstrumentTag = 87;
    static constexpr long kDeviceTag = 88;
    static constexpr long kMidiOutTag = 89;
    static constexpr long kChannelTag = 90;
    static constexpr long kHostOutTag = 91;
    static constexpr long kFileNameTag = 93;
    static constexpr long kFileOutTag = 94;
    static constexpr long kCleanupTag = 95;
    static constexpr long kLookAheadTag = 96;
    // The look-ahead menu's step: one analysis frame.
    static constexpr int kLookAheadStepMs = 10;
    static constexpr int kShownNameLength = 36;
    static constexpr const char* kNoFileNameText = "Click here to set filename";

    COptionsFrame(guiEditor* editor, const CRect& size, CFrame* frame);
    ~COptionsFrame() override;

    void valueChanged(CDrawContext* context, CControl* control) override;
    void setParameter(long index, float value) override;

    // Runs the save dialog; a chosen file becomes the effect's output file name.
    void getMidiOutFileName();

    CHorizontalSlider* getInstrumentSlider() const { return instrumentSlider; }
    CLabel* getInstrumentLabel() const { return instrumentLabel; }
    CLabel* getFileNameLabel() const { return fileNameLabel; }
    COptionMenu* getDevicesMenu() const { return devicesMenu; }
    COptionMenu* getChannelMenu() const { return channelMenu; }
    COnOffButton* getHostOutButton() const { return hostOutButton; }
    COnOffButton* getMidiOutButton() const { return midiOutButton; }
    COnOffButton* getFileOutButton() const { return fileOutButton; }
    COnOffButton* getCleanupButton() const { return cleanupButton; }
    COptionMenu* getLookAheadMenu() const { return lookAheadMenu; }
    long getMessageImage() const { return messageImage; }

private:
    void createControls(const CRect& size);
    void createMessage();
    CHorizontalSlider* createSlider(long x, long y, long tag);
    CLabel* createLabel(const CRect& pageSize, long x, long y, long tag);
    COnOffButton* createOnOffButton(long x, long y, long bitmapId, long tag);
    void createDevicesMenu(const CRect& size);
    void createChannelMenu(const CRect& size);
    void createLookAheadMenu(const CRect& size);
    void createFileSelector();
    static void setControlOptions(CParamDisplay* display);
    static void SetAndUpdate(CControl* control, float value);
    void outInstrument(float value);
    void outFilename();
    // The clean-up's controls show the values the effect holds (it refuses NaN and holds
    // the look-ahead to its range).
    void showCleanup();

    CBitmap* sliderHandle = nullptr;
    CBitmap* sliderBackground = nullptr;
    CLabel* fileNameLabel = nullptr;
    std::unique_ptr<SaveFileChooser> fileSelector;
    COptionMenu* devicesMenu = nullptr;
    COnOffButton* midiOutButton = nullptr;
    COptionMenu* channelMenu = nullptr;
    COnOffButton* hostOutButton = nullptr;
    COnOffButton* fileOutButton = nullptr;
    COnOffButton* cleanupButton = nullptr;
    COptionMenu* lookAheadMenu = nullptr;
    CHorizontalSlider* instrumentSlider = nullptr;
    CLabel* instrumentLabel = nullptr;
    long messageImage = 0;
};
