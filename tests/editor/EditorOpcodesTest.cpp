#include "tests/editor/EditorFixture.h"

#include "core/CTAVIguivstEx.h"
#include "editor/CPlugWindow.h"
#include "editor/guiEditor.h"
#include "platform/MemLog.h"
#include "platform/ShowMessage.h"

#include <X11/Xlib.h>
#include <cstdlib>
#include <string>
#include <vector>

namespace tavi::test {
namespace {

    using EditorOpcodesTest = EditorFixture;

    int childWindows(Display* display, unsigned long window)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return -1;
        if (children)
            XFree(children);
        return static_cast<int>(count);
    }

    TEST_F(EditorOpcodesTest, TheRectangleIsTheBackgroundsAndIdleOrCloseBeforeOpenDoNothing)
    {
        EXPECT_TRUE(record()->flags & effFlagsHasEditor);
        ERect* rect = nullptr;
        ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
        EXPECT_EQ(rect->top, 0);
        EXPECT_EQ(rect->left, 0);
        EXPECT_EQ(rect->bottom, 312);
        EXPECT_EQ(rect->right, 400);
        dispatch(effEditIdle);
        dispatch(effEditClose);
        EXPECT_EQ(window(), nullptr);
        EXPECT_FALSE(editor()->isEditorOpen());
    }

    TEST_F(EditorOpcodesTest, OpeningTwiceReplacesTheWindow)
    {
        ASSERT_EQ(openEditor(), 1);
        ASSERT_EQ(openEditor(), 1);
        XSync(display(), False);
        EXPECT_EQ(childWindows(display(), hostWindow()), 1);
        closeEditor();
        XSync(display(), False);
        EXPECT_EQ(childWindows(display(), hostWindow()), 0);
    }

    TEST_F(EditorOpcodesTest, ABadHostWindowNeitherCrashesNorEndsTheProcess)
    {
        ASSERT_EQ(dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(0x3fffff7UL)), 1);
        idle(3);
        ASSERT_NE(window(), nullptr);
        EXPECT_FALSE(window()->isOpen());
        effect().setParameter(CPlugWindow::kActivePageParameter, 3.0f);
        idle(2);
        EXPECT_EQ(window()->getCurrentPage(), 1);
        closeEditor();
        // The host's own window still works afterwards.
        ASSERT_EQ(openEditor(), 1);
        EXPECT_TRUE(window()->isOpen());
    }

    TEST_F(EditorOpcodesTest, WithoutAnXServerTheEditorAnswersZeroAndSaysWhy)
    {
        const std::string served = std::getenv("DISPLAY");
        std::vector<std::string> said;
        const MessageHandler previous = setMessageHandler(
            [&](const std::string& message, const std::string& title) {
                said.push_back(title + ": " + message);
            });
        const struct {
            const char* display; // null: not set
            const char* reason;
        } cases[] = {
            { nullptr, "no X display (DISPLAY is not set)" },
            { ":65000", "cannot connect to the X display \":65000\"" },
        };
        for (const auto& c : cases) {
            if (c.display)
                ::setenv("DISPLAY", c.display, 1);
            else
                ::unsetenv("DISPLAY");
            said.clear();
            const std::string line = std::string("Editor not opened: ") + c.reason;
            EXPECT_EQ(dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(hostWindow())), 0)
                << c.reason;
            EXPECT_EQ(window(), nullptr);
            EXPECT_FALSE(editor()->isEditorOpen());
            EXPECT_EQ(said, std::vector<std::string> { line });
            EXPECT_NE(MemLog::Get().text().find(line), std::string::npos);
            dispatch(effEditIdle); // a host that idles anyway
        }
        ::setenv("DISPLAY", served.c_str(), 1);
        setMessageHandler(previous);
        ASSERT_EQ(openEditor(), 1);
        EXPECT_TRUE(window()->isOpen());
    }

} // namespace
} // namespace tavi::test
