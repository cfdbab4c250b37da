/*
 * Tests the message handler hook. showMessage passes message and title to the installed handler,
 * with null arguments arriving as empty strings; without a handler, one "TAVI: title: message"
 * line goes to stderr. setMessageHandler returns the handler it replaces, which the fixture uses
 * to record calls into shown_ and to put the earlier handler back in TearDown.
 */
#include "platform/ShowMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Message = std::pair<std::string, std::string>; // title, message

class ShowMessageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler receives the message first and the title second, but stores them as
        // title-message pairs to match Message.
        previous_ = setMessageHandler([this](const std::string& message, const std::string& title) {
            shown_.emplace_back(title, message);
        });
    }
    void TearDown() override { setMessageHandler(previous_); }

    std::vector<Message> shown_;
    MessageHandler previous_;
};

TEST_F(ShowMessageTest, HandlerReceivesTitleAndExplanation)
{
    showMessage("Error writing file \"/x/y.mid\".", "Error");
    showMessage(nullptr, nullptr);
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_EQ(shown_[0], Message("Error", "Error writing file \"/x/y.mid\"."));
    EXPECT_EQ(shown_[1], Message("", ""));
}

TEST_F(ShowMessageTest, WithoutHandlerOneLineGoesToStderr)
{
    MessageHandler mine = setMessageHandler({});
    // The handler returned here is the fixture's recorder, so it must be non-empty. It is
    // reinstalled before the checks, leaving the chain as TearDown expects.
    ASSERT_TRUE(mine);
    ::testing::internal::CaptureStderr();
    showMessage("Communication with MIDIServer failed.",
        "Error opening MIDI device. It might be already open by the host.");
    std::string written = ::testing::internal::GetCapturedStderr();
    setMessageHandler(mine);
    EXPECT_EQ(written,
        "TAVI: Error opening MIDI device. It might be already open by the host.: "
        "Communication with MIDIServer failed.\n");
    EXPECT_TRUE(shown_.empty());
}

TEST_F(ShowMessageTest, SettingAHandlerAnswersThePreviousOne)
{
    std::vector<std::string> second;
    MessageHandler first = setMessageHandler(
        [&](const std::string& message, const std::string&) { second.push_back(message); });
    showMessage("to the second", "t");
    // Reinstalling first, the fixture's recorder, sends the next message back into shown_.
    setMessageHandler(first);
    showMessage("to the first", "t");
    EXPECT_EQ(second, std::vector<std::string> { "to the second" });
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].second, "to the first");
}

} // namespace
