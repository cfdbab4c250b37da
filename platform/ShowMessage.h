#pragma once

#include <functional>
#include <string>

// Everything the user must see goes through showMessage: device and file errors of the effect,
// the log file error of the about page.
//
// Without a handler, a thread that drives an open editor shows the message as a modal window
// (MessageWindow.h); everywhere else, and when no window can be shown, it is one line on stderr
// ("TAVI: <title>: <message>"). Tests install a handler that captures the messages.

// title is the main text, message the explanation. Either may be null (taken as empty).
// Thread: any; the handler runs on the calling thread (the user-interface thread in practice).
void showMessage(const char* message, const char* title);

using MessageHandler = std::function<void(const std::string& message, const std::string& title)>;

// Installs handler (an empty one restores the stderr line) and answers the previous one, so
// that a caller can put it back. Thread: any.
MessageHandler setMessageHandler(MessageHandler handler);
