#pragma once

#include "core/VstInterface.h"
#include "editor/CTAVIFrame.h"
#include "editor/SaveFileChooser.h"

#include <memory>

#include <string>

class CLabel;
class CNativeFileSelector;

// The about page: a link to the maker's web page, a link to the support e-mail address, and a
// button that saves the diagnostic log into a text file the user chooses. It edits no
// parameter. User-interface thread only.
class CAboutFrame : public CTAVIFrame {
public:
    static constexpr long kMailTag = 3;
    static constexpr long kWebTag = 4;
    static constexpr long kSaveLogTag = 5;
    static constexpr long kSaveLogImage = 119;

    CAboutFrame(guiEditor* editor, const CRect& size, CFrame* frame);
    ~CAboutFrame() override;

    void valueChanged(CDrawContext* context, CControl* control) override;
    void setParameter(long, float) override { }

    // Asks for a file and saves the log into it; shows a message when it cannot be written.
    void saveLog();

    CLabel* getWebLink() const { return webLink; }
    CLabel* getMailLink() const { return mailLink; }

    // What the links show: the web page without scheme and query, the bare e-mail address.
    static std::string webLinkText();
    static std::string mailLinkText();

private:
    void createControls(const CRect& size);
    CLabel* createLinkControl(const CRect& size, long top, long tag, const std::string& text);
    void createFileSelector();

    std::unique_ptr<SaveFileChooser> fileSelector;
    CLabel* webLink = nullptr;
    CLabel* mailLink = nullptr;
};
