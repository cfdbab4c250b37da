// Where tavi finds the TAVI plug-in without --plugin: beside itself, in the install prefix it
// was installed into, in VST_PATH, in ~/.vst.

#include "host/DefaultPlugin.h"
#include "tests/host/HostTestFixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace tavi::test;
namespace fs = std::filesystem;

const std::string kBundlePlugin = "TAVI.vst/Contents/x86_64-linux/TAVI.so";

TEST(DefaultPlugin, PlacesInOrder)
{
    const struct {
        const char* vstPath;
        const char* home;
        std::vector<std::string> after; // the places after the two beside the program
    } cases[] = {
        { nullptr, nullptr, {} },
        { "", "", {} },
        { nullptr, "/home/u", { "/home/u/.vst/" + kBundlePlugin } },
        { "/opt/vst", nullptr, { "/opt/vst/" + kBundlePlugin } },
        // Trailing slashes and empty entries name no extra folder.
        { "/a/:/b::", "/h",
            { "/a/" + kBundlePlugin, "/b/" + kBundlePlugin, "/h/.vst/" + kBundlePlugin } },
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected
            = { "/p/bin/" + kBundlePlugin, "/p/bin/../lib/vst/" + kBundlePlugin };
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(pluginPlaces("/p/bin/", c.vstPath, c.home), expected)
            << (c.vstPath ? c.vstPath : "(null)");
    }
}

// Copies tavi to <root>/<programDir>/tavi and links the built plug-in as a bundle in each of
// bundleDirs under root; answers the copy's path.
std::string placeTavi(
    const fs::path& root, const std::string& programDir, const std::vector<std::string>& bundleDirs)
{
    fs::create_directories(root / programDir);
    const fs::path program = root / programDir / "tavi";
    fs::copy_file(taviProgram(), program);
    for (const std::string& dir : bundleDirs) {
        const fs::path plugin = root / dir / kBundlePlugin;
        fs::create_directories(plugin.parent_path());
        fs::create_symlink(taviPlugin(), plugin);
    }
    return program.string();
}

// What "tavi info" names as the plug-in it loaded, run with HOME set to root.
std::string loadedPlugin(
    const std::string& program, const fs::path& root, const std::string& vstPath)
{
    const ProgramRun run
        = runProgram(program, { "info" }, { "HOME=" + root.string(), "VST_PATH=" + vstPath });
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const std::string label = "Plug-in:      ";
    const auto start = run.out.find(label);
    if (start == std::string::npos)
        return "";
    const auto end = run.out.find('\n', start);
    return run.out.substr(start + label.size(), end - start - label.size());
}

TEST(DefaultPlugin, InstalledTaviFindsTheInstalledBundle)
{
    ScratchFolder root;
    // The prefix's own bundle comes before VST_PATH and ~/.vst.
    const std::string program
        = placeTavi(root.path, "prefix/bin", { "prefix/lib/vst", "vst", ".vst" });
    EXPECT_EQ(loadedPlugin(program, root.path, (root / "vst").string()),
        (root / "prefix/bin/../lib/vst" / kBundlePlugin).string());
}

TEST(DefaultPlugin, LoneTaviFindsTheBundleInVstPathThenHome)
{
    ScratchFolder root;
    const std::string program = placeTavi(root.path, "bin", { "vst", ".vst" });
    EXPECT_EQ(loadedPlugin(program, root.path, "/nonexistent:" + (root / "vst").string()),
        (root / "vst" / kBundlePlugin).string());
    EXPECT_EQ(loadedPlugin(program, root.path, ""), (root / ".vst" / kBundlePlugin).string());
}

} // namespace
