#include "tests/support/DialogUser.h"

#include <chrono>
#include <cstdlib>
#include <unistd.h>

namespace tavi::test {

namespace {

constexpr const char* kXdotool = "/usr/bin/xdotool";
constexpr auto kDeadline = std::chrono::seconds(120);

// Quotes text for the shell.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

DialogUser::DialogUser(std::string title, std::string text)
    : title(std::move(title))
    , text(std::move(text))
    , thread([this] { run(); })
{ }

DialogUser::~DialogUser()
{
    thread.join();
}

bool DialogUser::available()
{
    return ::access(kXdotool, X_OK) == 0;
}

void DialogUser::run()
{
    // Only a mapped window can take the focus; keys go to it only once it has the focus; and
    // Return follows the typed text in the X server's order, so the dialog sees both.
    std::string step = std::string("/usr/bin/timeout 10 ") + kXdotool
        + " search --sync --onlyvisible --name " + quoted(title) + " windowfocus --sync";
    if (!text.empty())
        step += " type --delay 5 " + quoted(text);
    step += std::string(" && ") + kXdotool + " key Return";
    step = "( " + step + " ) > /dev/null 2>&1";
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!done && std::chrono::steady_clock::now() < end) {
        if (std::system(step.c_str()) == 0)
            return;
    }
}

} // namespace tavi::test
