#include "tests/editor/EditorFixture.h"

#include "core/CTAVIguivstEx.h"
#include "editor/CAboutFrame.h"
#include "editor/CLabel.h"
#include "editor/COptionsFrame.h"
#include "editor/CPlugWindow.h"
#include "platform/MemLog.h"
#include "platform/ShowMessage.h"
#include "toolkit/CKickButton.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tavi::test {
namespace {

    // The file dialogs of the options and about pages, answered by a fake zenity first on PATH:
    // it logs its arguments and prints the answer the test gave it (exit 1 without one: the user
    // cancelled).
    class FileDialogTest : public EditorFixture {
    protected:
        void SetUp() override
        {
            dir = fs::temp_directory_path() / ("tavi-dialog-" + std::to_string(::getpid()));
            fs::remove_all(dir);
            fs::create_directories(dir / "bin");
            std::ofstream(dir / "bin" / "zenity")
                << "#!/bin/sh\n"
                << "printf '%s\\n' \"$@\" >> '" << (dir / "args").string() << "'\n"
                << "[ -f '" << (dir / "answer").string() << "' ] || exit 1\n"
                << "cat '" << (dir / "answer").string() << "'\n";
            fs::permissions(dir / "bin" / "zenity", fs::perms::owner_all);
            savedPath = std::getenv("PATH");
            ::setenv("PATH", ((dir / "bin").string() + ":" + savedPath).c_str(), 1);
            previous
                = setMessageHandler([this](const std::string& message, const std::string& title) {
                      messages.push_back(title + ": " + message);
                  });
            EditorFixture::SetUp();
        }
        void TearDown() override
        {
            EditorFixture::TearDown();
            setMessageHandler(previous);
            ::setenv("PATH", savedPath.c_str(), 1);
            fs::remove_all(dir);
        }
        void answer(const std::string& path) { std::ofstream(dir / "answer") << path << "\n"; }
        std::string dialogArguments() const
        {
            std::ifstream in(dir / "args");
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
        void showPage(long page)
        {
            effect().setParameter(CPlugWindow::kActivePageParameter, static_cast<float>(page + 2));
            ASSERT_EQ(openEditor(), 1);
            ASSERT_EQ(window()->getCurrentPage(), page);
        }
        void clickOn(CView* view)
        {
            CRect r = view->getViewSize();
            r.offset(window()->getPageRect().left, window()->getPageRect().top);
            click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        }
        CView* saveButton(CAboutFrame* page) const
        {
            for (long i = 0; i < page->getNbViews(); ++i) {
                auto* control = dynamic_cast<CControl*>(page->getView(i));
                if (control && control->getTag() == CAboutFrame::kSaveLogTag)
                    return control;
            }
            return nullptr;
        }

        fs::path dir;
        std::string savedPath;
        std::vector<std::string> messages;
        MessageHandler previous;
    };

    TEST_F(FileDialogTest, ClickingTheFileNameChoosesTheRecordingsFile)
    {
        showPage(2);
        auto* page = dynamic_cast<COptionsFrame*>(window()->getPage(2));
        const std::string chosen
            = (dir / "a folder with a rather long name" / "and a file name of some length.mid")
                  .string();
        answer(chosen);
        clickOn(page->getFileNameLabel());
        EXPECT_NE(dialogArguments().find("--save"), std::string::npos) << dialogArguments();
        EXPECT_EQ(effect().copyOutputFileName(), chosen);
        const std::string shown = page->getFileNameLabel()->getLabel();
        EXPECT_EQ(shown.size(), 35u); // 16 characters, "...", 16 characters
        EXPECT_EQ(shown.substr(16, 3), "...");
        EXPECT_EQ(shown.substr(19), chosen.substr(chosen.size() - 16));
        EXPECT_EQ(automationsOf(COptionsFrame::kFileNameTag), std::vector<float> { 0.0f });

        // Cancelled: nothing changes.
        fs::remove(dir / "answer");
        clearAutomations();
        clickOn(page->getFileNameLabel());
        EXPECT_EQ(effect().copyOutputFileName(), chosen);
        EXPECT_TRUE(automations().empty());
    }

    TEST_F(FileDialogTest, SavingTheLogWritesItAndReportsAFailure)
    {
        MemLog::Get().write("a line of the host report\n");
        showPage(3);
        auto* page = dynamic_cast<CAboutFrame*>(window()->getPage(3));
        CView* save = saveButton(page);
        ASSERT_NE(save, nullptr);

        clickOn(save); // cancelled
        EXPECT_TRUE(messages.empty());
        EXPECT_NE(dialogArguments().find("--title=Select file for log"), std::string::npos);

        const fs::path log = dir / "log.txt";
        answer(log.string());
        clickOn(save);
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("a line of the host report"), std::string::npos);
        EXPECT_TRUE(messages.empty());

        answer((dir / "no such folder" / "log.txt").string());
        clickOn(save);
        EXPECT_EQ(messages, std::vector<std::string> { "Error: Error saving log." });
    }

    TEST_F(FileDialogTest, LinksOpenTheWebPageAndTheMailProgram)
    {
        std::ofstream(dir / "bin" / "xdg-open")
            << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (dir / "opened").string() << "'\n";
        fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
        showPage(3);
        auto* page = dynamic_cast<CAboutFrame*>(window()->getPage(3));
        clickOn(page->getWebLink());
        clickOn(page->getMailLink());
        std::string opened;
        for (int i = 0; i < 100 && std::count(opened.begin(), opened.end(), '\n') < 2; ++i) {
            idle(1, 20);
            std::ifstream in(dir / "opened");
            std::stringstream text;
            text << in.rdbuf();
            opened = text.str();
        }
        EXPECT_NE(opened.find("https://"), std::string::npos) << opened;
        EXPECT_NE(opened.find("mailto:"), std::string::npos) << opened;
        EXPECT_TRUE(automations().empty()); // the about page edits no parameter
    }

} // namespace
} // namespace tavi::test
