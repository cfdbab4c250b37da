// The built plug-in as a host loads it: the exported names and what the entry answers.

#include "core/VstInterface.h"
#include "tests/core/FakeHostFixture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>

namespace {

using tavi::test::FakeHost;
using Entry = AEffect* (*)(audioMasterCallback);

const std::string pluginPath = std::string(TAVI_BINARY_DIR) + "/TAVI.vst/Contents/x86_64-linux/TAVI.so";

class VstEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
    }
    void TearDown() override
    {
        if (library)
            dlclose(library);
    }
    Entry entry(const char* name) { return reinterpret_cast<Entry>(dlsym(library, name)); }
    void* library = nullptr;
};

TEST_F(VstEntry, EveryNameCreatesAnEffect)
{
    for (const char* name : { "VSTPluginMain", "main", "main_macho" }) {
        Entry function = entry(name);
        ASSERT_NE(function, nullptr) << name;
        FakeHost host;
        AEffect* effect = function(FakeHost::callback);
        ASSERT_NE(effect, nullptr) << name;
        EXPECT_EQ(effect->magic, kEffectMagic);
        EXPECT_EQ(effect->uniqueID, vstFourCC('T', 'A', 'V', '1'));
        ASSERT_FALSE(host.calls.empty());
        EXPECT_EQ(host.calls.front().opcode, audioMasterVersion);
        EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
    }
}

TEST_F(VstEntry, HostAnsweringVersionZeroGetsNothing)
{
    FakeHost host;
    host.version = 0;
    EXPECT_EQ(entry("VSTPluginMain")(FakeHost::callback), nullptr);
    EXPECT_EQ(entry("VSTPluginMain")(nullptr), nullptr);
}

TEST_F(VstEntry, OnlyTheEntryNamesAreExported)
{
    // Symbols of our own classes must stay inside the plug-in.
    EXPECT_EQ(dlsym(library, "_ZN9CTAVI_vstC1EPFlP7AEffectiilPvfEi"), nullptr);
    EXPECT_EQ(dlsym(library, "_ZN6MemLog3GetEv"), nullptr);
}

TEST_F(VstEntry, UnloadingLeavesThePluginMappedSoAReloadFindsItAsItWas)
{
    // A host that rescans: load, create and close an effect, unload, again and again. Each
    // unload must leave the plug-in (and so its libraries) mapped, or every reload would make
    // their static data anew.
    dlclose(library);
    library = nullptr;
    for (int cycle = 0; cycle < 20; ++cycle) {
        void* loaded = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(loaded, nullptr) << dlerror();
        const auto function = reinterpret_cast<Entry>(dlsym(loaded, "VSTPluginMain"));
        ASSERT_NE(function, nullptr);
        FakeHost host;
        AEffect* effect = function(FakeHost::callback);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);
        dlclose(loaded);
        void* still = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(still, nullptr) << "unmapped by dlclose in cycle " << cycle;
        dlclose(still);
    }
}

} // namespace
