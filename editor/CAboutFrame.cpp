#include "editor/CAboutFrame.h"

#include "core/CTAVIguivst.h"
#include "editor/CLabel.h"
#include "editor/guiEditor.h"
#include "platform/DesktopOpen.h"
#include "platform/MemLog.h"
#include "platform/ShowMessage.h"
#include "toolkit/CKickButton.h"
#include "toolkit/Palette.h"

namespace {

constexpr CColor kLinkColor = Palette::kLink;
constexpr long kLinkHeight = 17;
constexpr long kWebTop = 95;
constexpr long kMailTop = 145;

} // namespace

CAboutFrame::CAboutFrame(guiEditor* owner, const CRect& size, CFrame* frame)
    : CTAVIFrame(owner, size, frame)
{
    createControls(size);
}

CAboutFrame::~CAboutFrame() = default;

std::string CAboutFrame::webLinkText()
{
    std::string text = kMakerWebPage;
    const auto scheme = text.find("://");
    if (scheme != std::string::npos)
        text.erase(0, scheme + 3);
    const auto query = text.find('?');
    if (query != std::string::npos)
        text.erase(query);
    return text;
}

std::string CAboutFrame::mailLinkText()
{
    return kSupportEmail;
}

void CAboutFrame::createControls(const CRect& size)
{
    webLink = createLinkControl(size, kWebTop, kWebTag, webLinkText());
    mailLink = createLinkControl(size, kMailTop, kMailTag, mailLinkText());
    adopt(createButton(180, 242, kSaveLogImage, kSaveLogTag, this));
    createFileSelector();
}

CLabel* CAboutFrame::createLinkControl(
    const CRect& size, long top, long tag, const std::string& text)
{
    auto* label
        = new CLabel(CRect(0, top, size.width() - 1, top + kLinkHeight), text.c_str(), this, tag);
    label->setFont(kNormalFont);
    label->setHoriAlign(kCenterText);
    label->setTxtFace(kBoldFace | kUnderlineFace);
    label->setFontColor(kLinkColor);
    return adopt(label);
}

void CAboutFrame::createFileSelector()
{
    fileSelector = std::make_unique<SaveFileChooser>(
        editor->getTaviEffect(), "Text files", "txt", "Select file for log");
}

void CAboutFrame::valueChanged(CDrawContext*, CControl* control)
{
    switch (control->getTag()) {
    case kMailTag:
        gotoMail();
        break;
    case kWebTag:
        gotoWeb();
        break;
    case kSaveLogTag:
        if (control->getValue() == 0.0f)
            saveLog();
        break;
    default:
        break;
    }
}

void CAboutFrame::saveLog()
{
    if (!fileSelector)
        return;
    const std::string answer = fileSelector->choose("", 512);
    if (answer.empty())
        return;
    if (!saveToFile(MemLog::Get(), answer.c_str()))
        showMessage("Error saving log.", "Error");
}
