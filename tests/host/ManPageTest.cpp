// The man page the build writes from tavi's help texts documents every command and option
// that the help names, and groff reads it without a warning.

#include "tests/host/HostTestFixture.h"

#include "TaviVersion.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>

namespace {

using namespace tavi::test;

const std::string kManPage = std::string(TAVI_BINARY_DIR) + "/tavi.1";

// The page's text with the roff escapes for fonts, minus signs and backslashes undone.
std::string manText()
{
    std::ifstream file(kManPage);
    std::ostringstream text;
    text << file.rdbuf();
    std::string page = text.str();
    page = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
    page = std::regex_replace(page, std::regex(R"(\\&)"), "");
    page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    return std::regex_replace(page, std::regex(R"(\\e)"), "\\");
}

std::string helpOf(const std::vector<std::string>& args)
{
    const ProgramRun run = runTavi(args);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    return run.out;
}

// The commands "tavi --help" lists: the first word of each line under "Commands:".
std::vector<std::string> commands(const std::string& help)
{
    std::vector<std::string> names;
    std::istringstream lines(help);
    std::string line;
    bool listed = false;
    while (std::getline(lines, line)) {
        if (line == "Commands:")
            listed = true;
        else if (line.empty())
            listed = false;
        else if (listed && line.rfind("  ", 0) == 0)
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    return names;
}

// Every option a help text names: "--block", "-o", wherever they stand.
std::set<std::string> options(const std::string& help)
{
    std::set<std::string> names;
    const std::regex option(R"((^|[\s\[|(,])(--?[a-z](?:[a-z-]*[a-z])?))");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
         it != std::sregex_iterator(); ++it)
        names.insert((*it)[2]);
    return names;
}

bool mentions(const std::string& text, const std::string& word)
{
    return std::regex_search(text, std::regex("(^|[^a-z-])" + word + "([^a-z-]|$)"));
}

TEST(ManPage, NamesEveryCommandAndOptionOfTheHelp)
{
    ASSERT_TRUE(std::filesystem::exists(kManPage)) << kManPage;
    const std::string page = manText();
    const std::string help = helpOf({ "--help" });
    const std::vector<std::string> names = commands(help);
    ASSERT_GE(names.size(), 7u) << help;
    std::set<std::string> all = options(help);
    for (const std::string& name : names) {
        EXPECT_NE(page.find(".SS " + name + "\n"), std::string::npos) << name;
        const std::set<std::string> own = options(helpOf({ name, "--help" }));
        all.insert(own.begin(), own.end());
    }
    for (const char* expected : { "--version", "--plugin", "--look-ahead", "-o", "--raw" })
        EXPECT_TRUE(all.count(expected)) << expected << " not found in the help texts";
    for (const std::string& option : all)
        EXPECT_TRUE(mentions(page, option)) << option;
    EXPECT_NE(page.find("tavi " TAVI_VERSION_STRING), std::string::npos);
}

TEST(ManPage, GroffReadsItWithoutWarnings)
{
    const ProgramRun run = runProgram("groff", { "-man", "-ww", "-z", "-Tutf8", kManPage });
    if (run.exitStatus == 127)
        GTEST_SKIP() << "groff is not installed";
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.err, "");
}

} // namespace
