#pragma once

#include <string>

// The toolkit's own file dialog, for systems without zenity and kdialog: a small window with
// the title, a line to type a path into (starting with `initial`), and OK / Cancel. Return or
// OK confirms, Escape, Cancel or closing the window cancels. Answers true with the path when
// confirmed; false without an X display. Blocks the calling (user-interface) thread.
bool runPathDialog(const std::string& title, const std::string& initial, std::string& chosen);
