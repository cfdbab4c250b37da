// The LV2 plug-in's recording file through the host's state path features, in our lilv host
// with a session folder: a new instance records into a file the host made in its folder, the
// saved state keeps the name relative to the session and restores it inside another session
// folder; without the features the file is the Documents folder's; a malformed stored name is
// refused and the name in force stays.

#include "lv2/Lv2Names.h"
#include "platform/Folders.h"
#include "tests/host/HostTestFixture.h"
#include "tests/host/MidoFixture.h"
#include "tests/lv2/LilvHostFixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace tavi::test;
namespace fs = std::filesystem;

constexpr int kBlock = 512;
constexpr const char* kOutputFile = "urn:kelmoran:tavi#outputFile";

std::string madeFile(const LilvHost& host)
{
    return (fs::path(host.instanceFolder()) / "scratch" / lv2names::kRecordingFileName).string();
}

std::string documentsFile()
{
    return getUserDocFolder() + lv2names::kRecordingFileName;
}

std::string fileText(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The file a new instance records into, after its first activation and after another one:
// made in the host's folder for the instance where the host makes paths (once), else the
// Documents folder's; a name the host set stays. A host that answers a bare name (Ardour before
// the instance is part of its session) is asked again at the next activation.
TEST(Lv2RecordingFile, ANewInstanceRecordsIntoAFileTheHostMadeForIt)
{
    enum Expected { documents, made, set };
    const struct {
        const char* what;
        bool session;
        bool bareNames;
        bool setName;
        Expected first, second;
    } cases[] = {
        { "no path features", false, false, false, documents, documents },
        { "the host makes paths", true, false, false, made, made },
        { "the host set a name", true, false, true, set, set },
        { "the host answers bare names at first", true, true, false, documents, made },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder session;
        LilvHost host(48000, kBlock, c.session ? session.path.string() : "");
        const std::string chosen = (session / "chosen.mid").string();
        const auto expected = [&](Expected e) {
            return e == made ? madeFile(host) : e == set ? chosen : documentsFile();
        };
        host.makeBareNames(c.bareNames);
        host.activate();
        if (c.setName)
            host.setOutputFile(chosen);
        host.stream(std::vector<float>(kBlock, 0.0f));
        EXPECT_EQ(host.notifiedFile(), expected(c.first));
        host.deactivate();
        host.makeBareNames(false);
        host.activate();
        host.askOutputFile();
        host.stream(std::vector<float>(kBlock, 0.0f));
        EXPECT_EQ(host.notifiedFile(), expected(c.second));
        host.deactivate();
        EXPECT_LE(host.pathsMade(), c.bareNames ? 2 : 1);
        EXPECT_EQ(host.pathsFreed(), host.pathsMade());
        EXPECT_EQ(host.pathCallsInRun(), 0);
    }
}

// A take recorded in one session folder, saved (through lilv, as Ardour saves) and the folder
// moved: the state holds the name relative to the session, and the instance restored from the
// moved folder names the take there and records its next take there.
TEST(Lv2RecordingFile, ASavedSessionCarriesItsTakeToAnotherFolder)
{
    ScratchFolder scratch;
    const fs::path first = scratch / "first";
    const fs::path second = scratch / "second";
    const Phrase& phrase = examplePhrase();
    std::string relative;
    std::vector<ReadNote> take;
    {
        LilvHost host(phrase.rate, kBlock, first.string());
        host.setControl("file_out_enabled", 1);
        host.activate();
        host.stream(phrase.samples);
        host.deactivate();
        EXPECT_EQ(host.notifiedFile(), madeFile(host));
        take = readMidiWithMido(madeFile(host));
        ASSERT_FALSE(take.empty());
        EXPECT_EQ(host.runAllocations(), 0u);
        EXPECT_EQ(host.pathCallsInRun(), 0);

        // The plug-in's own save, with the host's mapping: relative to the session folder.
        relative = propertyText(host.pluginProperties(), kOutputFile);
        EXPECT_EQ(first / relative, fs::path(madeFile(host)));
        EXPECT_NE(relative.front(), '/');
        // lilv's: relative to the saved state, which links to its copy of the take.
        host.saveState((first / "state1").string());
        const std::string state = fileText(first / "state1" / "state.ttl");
        EXPECT_EQ(state.find(first.string()), std::string::npos) << state;
        EXPECT_NE(
            state.find(std::string("<") + lv2names::kRecordingFileName + ">"), std::string::npos)
            << state;
    }
    fs::rename(first, second);

    LilvHost restored(phrase.rate, kBlock, second.string());
    restored.restoreState((second / "state1").string());
    restored.activate();
    restored.stream(std::vector<float>(kBlock, 0.0f));
    const fs::path name = restored.notifiedFile();
    EXPECT_EQ(name, second / "state1" / lv2names::kRecordingFileName);
    const std::vector<ReadNote> carried = readMidiWithMido(name.string());
    ASSERT_EQ(carried.size(), take.size());
    for (std::size_t i = 0; i < take.size(); ++i) {
        EXPECT_EQ(carried[i].key, take[i].key);
        EXPECT_DOUBLE_EQ(carried[i].onset, take[i].onset);
    }
    // The next take (half the phrase) replaces it, inside the moved folder.
    restored.stream(std::vector<float>(
        phrase.samples.begin(), phrase.samples.begin() + phrase.samples.size() / 2));
    restored.deactivate();
    const fs::path written = fs::canonical(name);
    EXPECT_EQ(written.string().rfind(fs::canonical(second).string() + "/", 0), 0u) << written;
    const std::size_t notes = readMidiWithMido(name.string()).size();
    EXPECT_GT(notes, 0u);
    EXPECT_LT(notes, take.size());

    // The plug-in's own restore, with the host's mapping, in the moved folder.
    LilvHost mapped(phrase.rate, kBlock, second.string());
    auto properties = mapped.pluginProperties();
    const std::string stored(relative.c_str(), relative.size() + 1);
    properties[kOutputFile].value.assign(stored.begin(), stored.end());
    mapped.restorePluginProperties(properties);
    mapped.activate();
    mapped.stream(std::vector<float>(kBlock, 0.0f));
    EXPECT_EQ(mapped.notifiedFile(), (second / relative).string());
    mapped.deactivate();
}

// A stored name that is not a whole path is refused, with the host's path mapping and without:
// the name in force stays, and the rest of the state is restored.
TEST(Lv2RecordingFile, AMalformedStoredNameIsRefused)
{
    const std::string atomPath = "http://lv2plug.in/ns/ext/atom#Path";
    const auto bytes = [](const std::string& text) {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    const struct {
        const char* what;
        std::vector<std::uint8_t> value;
        std::string type;
    } cases[] = {
        { "empty", {}, atomPath },
        { "only the terminating zero", { 0 }, atomPath },
        { "no terminating zero", bytes("/tmp/take.mid"), atomPath },
        { "a zero inside", bytes(std::string("/tmp/a\0b.mid", 13) + '\0'), atomPath },
        { "longer than a name may be", bytes(std::string(600, 'a') + '\0'), atomPath },
        { "a number", bytes(std::string(4, '\0')), "http://lv2plug.in/ns/ext/atom#Float" },
    };
    for (const bool session : { false, true }) {
        ScratchFolder folder;
        LilvHost host(48000, kBlock, session ? folder.path.string() : "");
        host.activate();
        host.stream(std::vector<float>(kBlock, 0.0f));
        const std::string inForce = host.notifiedFile();
        const auto before = host.pluginProperties();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (session ? " (mapped)" : ""));
            auto restoring = before;
            restoring[kOutputFile] = { c.type, c.value };
            const float velocity = 90.0f;
            std::memcpy(
                restoring["urn:kelmoran:tavi#velocity"].value.data(), &velocity, sizeof velocity);
            host.restorePluginProperties(restoring);
            const auto after = host.pluginProperties();
            EXPECT_EQ(after.at(kOutputFile).value, before.at(kOutputFile).value);
            EXPECT_EQ(after.at("urn:kelmoran:tavi#velocity").value,
                restoring.at("urn:kelmoran:tavi#velocity").value);
            host.askOutputFile();
            host.stream(std::vector<float>(kBlock, 0.0f));
            EXPECT_EQ(host.notifiedFile(), inForce);
        }
        host.deactivate();
    }
}

} // namespace
