#pragma once

#include <string>

// The toolkit's own message box: a small window with the title in bold, the message wrapped
// under it, and an OK button. Return, Escape, OK or closing the window dismisses it. Answers
// false (showing nothing) without an X display. Blocks the calling (user-interface) thread
// until dismissed.
bool runMessageDialog(const std::string& title, const std::string& message);
