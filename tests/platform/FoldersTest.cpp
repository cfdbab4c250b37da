/*
 * Tests how the platform layer finds folders under XDG conventions. The documents folder comes
 * from user-dirs.dirs, then from an existing Documents folder, then home, and every expected
 * answer here ends in a slash. The fixture points HOME at a fresh temporary folder for each test
 * and drops XDG_CONFIG_HOME, restoring both in TearDown, so answers depend only on the files a
 * test writes. Further tests cover shortPath's middle cut and copying paths into and out of an
 * FSSpec.
 */
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs each test in a home folder of its own and puts HOME and XDG_CONFIG_HOME back afterwards.
class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedHome_ = saved("HOME");
        savedConfig_ = saved("XDG_CONFIG_HOME");
        // The process id in the name keeps parallel test processes apart. remove_all clears
        // leftovers of an earlier run that had the same id.
        home_ = fs::temp_directory_path() / ("tavi-folders-" + std::to_string(::getpid()));
        fs::remove_all(home_);
        fs::create_directories(home_);
        ::setenv("HOME", home_.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override
    {
        restore("HOME", savedHome_);
        restore("XDG_CONFIG_HOME", savedConfig_);
        fs::remove_all(home_);
    }

    // Returns nullopt for an unset variable, so restore unsets it again instead of setting it to
    // an empty value.
    static std::optional<std::string> saved(const char* name)
    {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    void writeUserDirs(const fs::path& configDir, const std::string& text)
    {
        fs::create_directories(configDir);
        std::ofstream(configDir / "user-dirs.dirs") << text;
    }

    fs::path home_;
    std::optional<std::string> savedHome_;
    std::optional<std::string> savedConfig_;
};

TEST_F(FoldersTest, DocumentsFolderFollowsUserDirsThenDocumentsThenHome)
{
    struct Case {
        const char* userDirs; // content of ~/.config/user-dirs.dirs, or null for no file
        const char* existing; // folder created below home, or null
        const char* expected; // answer below home
    };
    // Some entries are not found and fall back to Documents: a documents entry naming a missing
    // folder, and "$HOME/", which switches the entry off. An unquoted value is not taken, and with
    // no Documents folder the answer is home itself.
    const Case cases[] = {
        { "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
            "Dokumente", "/Dokumente/" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/Missing\"\n", "Documents", "/Documents/" },
        { nullptr, "Documents", "/Documents/" },
        { nullptr, nullptr, "/" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "Documents", "/Documents/" }, // switched off
        { "XDG_DOCUMENTS_DIR=$HOME/Unquoted\n", "Unquoted", "/" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userDirs ? c.userDirs : "(no user-dirs.dirs)");
        // Each case starts from an empty home, so folders created by earlier cases cannot change
        // the answer.
        fs::remove_all(home_);
        fs::create_directories(home_);
        if (c.userDirs)
            writeUserDirs(home_ / ".config", c.userDirs);
        if (c.existing)
            fs::create_directories(home_ / c.existing);
        EXPECT_EQ(getUserDocFolder(), home_.string() + c.expected);
    }
}

TEST_F(FoldersTest, AbsoluteDocumentsPathAndConfigHomeAreHonoured)
{
    fs::path elsewhere = home_ / "elsewhere";
    fs::create_directories(elsewhere);
    fs::path config = home_ / "cfg";
    // The absolute path is written with a trailing slash. nativeFindFolder answers without it,
    // while getUserDocFolder ends with one.
    writeUserDirs(config, "XDG_DOCUMENTS_DIR=\"" + elsewhere.string() + "/\"\n");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    EXPECT_EQ(nativeFindFolder(kDocumentsFolderType), elsewhere.string());
    EXPECT_EQ(getUserDocFolder(), elsewhere.string() + "/");
    // With XDG_CONFIG_HOME set, the preferences folder is that value itself.
    EXPECT_EQ(nativeFindFolder(kPreferencesFolderType), config.string());
}

TEST_F(FoldersTest, DocumentsPathTakesAFileName)
{
    fs::create_directories(home_ / "Documents");
    // Because getUserDocFolder ends with a separator, a file name can be appended directly.
    std::string file = getUserDocFolder() + "TAVI_VST_out.mid";
    std::ofstream(file) << "x";
    EXPECT_TRUE(fs::exists(home_ / "Documents" / "TAVI_VST_out.mid"));
}

TEST_F(FoldersTest, UnknownFolderTypeIsEmpty)
{
    // An unrecognised folder type yields an empty string rather than a fallback folder.
    EXPECT_EQ(nativeFindFolder(folderType("zzzz")), "");
    EXPECT_EQ(kDocumentsFolderType, 0x646F6373u); // 'docs'
}

TEST(ShortPath, CutsTheMiddleOfLongPaths)
{
    const std::string forty = "/home/user/Documents/a/b/c/TAVI_out.mid"; // 39 characters + 1
    const std::string path = forty + "x";
    ASSERT_EQ(path.size(), 40u);
    struct Case {
        int length;
        std::string expected;
    };
    // Limits of 40 or more leave the 40-character path whole. Shorter limits keep a head and a
    // tail around "...": for example, 20 keeps 8 leading and 8 trailing characters (8+3+8 = 19),
    // as the size check below confirms. Limits of 4 or less give only "...".
    const Case cases[] = {
        { 40, path },
        { 60, path },
        { 20, path.substr(0, 8) + "..." + path.substr(32) },
        { 36, path.substr(0, 16) + "..." + path.substr(24) },
        { 39, path.substr(0, 18) + "..." + path.substr(22) },
        { 4, "..." },
        { 3, "..." },
        { 2, "..." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(shortPath(path, c.length), c.expected);
    }
    EXPECT_EQ(shortPath(path, 20).size(), 19u);
    // An empty path stays empty even under a limit of 2.
    EXPECT_EQ(shortPath("", 2), "");
}

TEST(FileSpecification, PathsAndSpecificationsCopy)
{
    FSSpec spec;
    EXPECT_EQ(path2fss(spec, "/TAVI_VST_out.mid"), noErr);
    char path[512];
    fss2path(path, sizeof path, spec);
    EXPECT_STREQ(path, "/TAVI_VST_out.mid");

    // Null and empty names both fail with bdNamErr and leave spec as it was, as the next check
    // shows.
    EXPECT_EQ(path2fss(spec, nullptr), bdNamErr);
    EXPECT_EQ(path2fss(spec, ""), bdNamErr);
    EXPECT_EQ(spec.path, "/TAVI_VST_out.mid");

    // fss2path truncates to the buffer size including the terminator: six bytes hold "/TAVI" plus
    // a NUL. A size of 0 writes nothing at all.
    char small[6] = "xxxxx";
    fss2path(small, sizeof small, spec);
    EXPECT_STREQ(small, "/TAVI");
    fss2path(small, 0, spec); // nothing written
    EXPECT_STREQ(small, "/TAVI");
}

} // namespace
