#pragma once

#include <cstdint>
#include <lilv/lilv.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tavi::test {

// The LV2 bundle the build made.
std::string lv2Bundle();
// A folder holding only our bundle, for LV2_PATH (lilv's tools scan every folder inside).
std::string lv2PathFolder();

// The example melody the build made, as mono samples at its rate.
struct Phrase {
    std::vector<float> samples;
    int rate = 0;
};
const Phrase& examplePhrase();

// A MIDI message the plug-in put on its MIDI output, dated in samples from the first sample
// streamed.
struct Lv2MidiEvent {
    std::int64_t position = 0;
    std::vector<std::uint8_t> bytes;
};

// URIs to URIDs and back, as a host maps them. Any thread.
class UridMapper {
public:
    UridMapper();
    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID urid);
    LV2_URID_Map* mapFeature() { return &map_; }
    LV2_URID_Unmap* unmapFeature() { return &unmap_; }

private:
    std::mutex mutex_;
    std::map<std::string, LV2_URID> ids_;
    std::vector<std::unique_ptr<std::string>> uris_;
    LV2_URID_Map map_;
    LV2_URID_Unmap unmap_;
};

// A small LV2 host on lilv for our plug-in: loads the bundle the build made, instantiates
// the plug-in at a sample rate with the features it takes (URID map and unmap, the largest
// block), connects every port and streams audio through it.
// Keeps the MIDI messages of the MIDI output and counts what the plug-in allocates inside
// run(). Test thread only.
//
// Given a session folder, it also keeps the plug-in's files there as a DAW does (Ardour's
// layout): each instance has a folder of its own, `plugins/<number>`, in which state:makePath
// (passed at instantiation, with state:freePath) makes new files under `scratch/`; the
// plug-in's own save and restore get a state:mapPath that stores paths relative to the session
// folder; and saveState/restoreState go through lilv, which maps paths itself (snapshots of
// the instance's files in `files/`, links to outside files in `externals/`).
class LilvHost {
public:
    LilvHost(double sampleRate, int maxBlock, const std::string& sessionFolder = "");
    ~LilvHost();
    LilvHost(const LilvHost&) = delete;
    LilvHost& operator=(const LilvHost&) = delete;

    void activate();
    void deactivate();

    // Control ports by symbol.
    void setControl(const std::string& symbol, float value);
    float control(const std::string& symbol) const;
    std::vector<std::string> controlSymbols() const;

    // Sends patch:Set of the output file with the next cycle.
    void setOutputFile(const std::string& path);
    // Sends patch:Get of the output file with the next cycle.
    void askOutputFile() { askFile_ = true; }
    // The file name the plug-in last told on its notify port; empty before it told one.
    const std::string& notifiedFile() const { return notifiedFile_; }

    // One cycle of n samples (n <= maxBlock).
    void process(const float* input, float* output, int n);
    // Streams the samples in blocks of maxBlock, then `silence` zero samples.
    void stream(const std::vector<float>& samples, std::int64_t silence = 0);

    const std::vector<Lv2MidiEvent>& midiEvents() const { return events_; }
    std::int64_t samplesStreamed() const { return streamed_; }
    // Allocations made inside the plug-in's run() so far.
    std::size_t runAllocations() const { return runAllocations_; }

    // State: a snapshot of this instance (ports and the plug-in's own state), restored into
    // an instance, written to and read from a folder.
    LilvState* snapshot();
    void restore(const LilvState* state);
    LilvState* saveAndLoad(const LilvState* state, const std::string& folder);
    // With a session folder: saves the instance's state into `folder` (state.ttl and links to
    // its files), and restores the state saved there, as Ardour saves and reopens a session.
    void saveState(const std::string& folder);
    void restoreState(const std::string& folder);

    // What the plug-in itself stores when asked to save (its state interface, without path
    // mapping), by key URI.
    struct Property {
        std::string type; // the type's URI
        std::vector<std::uint8_t> value;
    };
    std::map<std::string, Property> pluginProperties();
    // Hands properties to the plug-in's own restore, as a host restoring a state it kept.
    void restorePluginProperties(const std::map<std::string, Property>& properties);

    // With a session folder: the folder of this instance's own files.
    const std::string& instanceFolder() const { return instanceFolder_; }
    // state:makePath answers the bare name instead of a path in the instance's folder, as
    // Ardour does while the instance is not yet part of its session.
    void makeBareNames(bool bare) { bareNames_ = bare; }
    // Paths made with state:makePath and paths freed with state:freePath so far.
    int pathsMade() const { return pathsMade_; }
    int pathsFreed() const { return pathsFreed_; }
    // Calls of the path features (make, map, free) from inside the plug-in's run() so far.
    int pathCallsInRun() const { return pathCallsInRun_; }

    LilvWorld* world() const { return world_; }
    const LilvPlugin* plugin() const { return plugin_; }
    UridMapper& urids() { return urids_; }

private:
    static const void* portValue(
        const char* symbol, void* self, std::uint32_t* size, std::uint32_t* type);
    static void setPortValue(
        const char* symbol, void* self, const void* value, std::uint32_t size, std::uint32_t type);
    void writeControlSequence();
    void readMidiOutput(int n);
    void readNotify();
    // The features of every call: URID map and unmap, the options.
    std::vector<const LV2_Feature*> features();
    // Those and, with a session folder, state:makePath and state:freePath at instantiation,
    // state:mapPath and state:freePath for the plug-in's own save and restore.
    std::vector<const LV2_Feature*> instantiationFeatures();
    std::vector<const LV2_Feature*> stateFeatures();
    void installPathFeatures();
    void countPathCall() { pathCallsInRun_ += inRun_ ? 1 : 0; }

    UridMapper urids_;
    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
    LilvInstance* instance_ = nullptr;
    int maxBlock_;
    std::int32_t maxBlockOption_;
    bool active_ = false;

    std::vector<float> controls_; // by port index
    std::map<std::string, std::uint32_t> controlPorts_; // symbol to port index
    std::vector<float> silentIn_, scratchOut_;
    std::vector<std::uint64_t> controlIn_, midiOut_, notifyOut_; // atom buffers, 8-byte aligned
    std::uint32_t audioInPort_ = 0, audioOutPort_ = 0;
    std::string pendingFile_;
    bool askFile_ = false;
    std::string notifiedFile_;

    std::vector<Lv2MidiEvent> events_;
    std::int64_t streamed_ = 0;
    std::size_t runAllocations_ = 0;

    LV2_Options_Option options_[2] {};
    LV2_Feature mapFeature_ {}, unmapFeature_ {}, optionsFeature_ {};

    std::string session_, instanceFolder_;
    bool bareNames_ = false;
    bool inRun_ = false;
    int pathsMade_ = 0, pathsFreed_ = 0, pathCallsInRun_ = 0;
    LV2_State_Make_Path makePath_ {};
    LV2_State_Map_Path mapPath_ {};
    LV2_State_Free_Path freePath_ {};
    LV2_Feature makePathFeature_ {}, mapPathFeature_ {}, freePathFeature_ {};
};

// The text of a property that holds a path (checked to be an atom:Path), up to its first zero.
std::string propertyText(
    const std::map<std::string, LilvHost::Property>& properties, const std::string& key);

} // namespace tavi::test
