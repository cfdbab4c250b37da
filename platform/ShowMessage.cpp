#include "platform/ShowMessage.h"

#include "platform/MessageWindow.h"

#include <mutex>
#include <unistd.h>

namespace {

std::mutex handlerMutex;
MessageHandler currentHandler;

// One write call, so that lines of concurrent writers do not interleave.
void writeStderrLine(const std::string& message, const std::string& title)
{
    std::string line = "TAVI: " + title + ": " + message + "\n";
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written <= 0)
            return; // stderr closed or broken: nothing else can be done with the message
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

} // namespace

void showMessage(const char* message, const char* title)
{
    std::string messageText = message ? message : "";
    std::string titleText = title ? title : "";
    MessageHandler handler;
    {
        // The handler is copied out so that a modal handler does not block setMessageHandler.
        std::lock_guard<std::mutex> lock(handlerMutex);
        handler = currentHandler;
    }
    if (handler)
        handler(messageText, titleText);
    else if (!messageWindowsWanted() || !showMessageWindow(messageText, titleText))
        writeStderrLine(messageText, titleText);
}

MessageHandler setMessageHandler(MessageHandler handler)
{
    std::lock_guard<std::mutex> lock(handlerMutex);
    MessageHandler previous = std::move(currentHandler);
    currentHandler = std::move(handler);
    return previous;
}
