#pragma once

#include <string>

// The help book, the maker's web page and the support e-mail, opened with the desktop's
// default programs through xdg-open.
//
// xdg-open runs detached in its own session with its output discarded: the functions return at
// once, never wait for the browser or mail program, and never end the calling process. Without
// xdg-open (or when it fails) nothing happens. Thread: user-interface thread.

// The maker's web page for this plug-in and the support address (configuration values).
extern const char* const kMakerWebPage;
extern const char* const kSupportEmail;

// Starts "xdg-open target" detached. Answers whether the launch could be started; whether
// xdg-open exists or succeeds is not known to the caller.
bool openWithDesktop(const std::string& target);

// Opens the help book of the bundle whose folder is bundlePath (the "TAVI.vst" folder):
// Contents/Resources/help/index.html. Does nothing when the bundle path is null or empty or the
// help book is not there.
void showAppleHelpFile(const char* bundlePath);

// Opens address (an http or https address) in the default web browser. Null or empty: nothing.
void showWebPage(const char* address);

// Opens a new message to address, which starts with "mailto:", in the default mail program.
// Null or empty: nothing; an address without "mailto:" gets it put in front.
void createEmail(const char* address);

// showWebPage with the maker's web page; createEmail with the support address.
void gotoWeb();
void gotoMail();
