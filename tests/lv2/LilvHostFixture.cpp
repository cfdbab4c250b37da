#include "tests/lv2/LilvHostFixture.h"

#include "host/AudioFile.h"
#include "tests/host/HostTestFixture.h"
#include "tests/support/AllocationCounter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <stdexcept>
#include <unistd.h>

namespace tavi::test {

namespace fs = std::filesystem;

namespace {

    constexpr std::size_t kAtomBufferBytes = 1 << 16;
    constexpr const char* kPluginUri = "urn:kelmoran:tavi";

    // Frees a lilv node when it goes.
    struct Node {
        explicit Node(LilvNode* n)
            : node(n)
        { }
        ~Node() { lilv_node_free(node); }
        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;
        LilvNode* node;
    };

    // Instances get folders of their own in their session, numbered in the order they are made.
    std::atomic<int> instancesMade { 0 };

} // namespace

const Phrase& examplePhrase()
{
    static const Phrase phrase = [] {
        AudioFileReader reader(exampleAudio());
        Phrase p;
        p.rate = reader.sampleRate();
        std::vector<float> block(4096);
        int got = 0;
        while ((got = reader.read(block.data(), 4096)) > 0)
            p.samples.insert(p.samples.end(), block.begin(), block.begin() + got);
        return p;
    }();
    return phrase;
}

std::string lv2Bundle()
{
    return std::string(TAVI_BINARY_DIR) + "/TAVI.lv2";
}

std::string lv2PathFolder()
{
    const fs::path folder
        = fs::temp_directory_path() / ("tavi-lv2path-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path link = folder / "TAVI.lv2";
    if (!fs::exists(link))
        fs::create_directory_symlink(lv2Bundle(), link);
    return folder.string();
}

UridMapper::UridMapper()
{
    map_.handle = this;
    map_.map = [](LV2_URID_Map_Handle self, const char* uri) {
        return static_cast<UridMapper*>(self)->map(uri);
    };
    unmap_.handle = this;
    unmap_.unmap = [](LV2_URID_Unmap_Handle self, LV2_URID urid) {
        return static_cast<UridMapper*>(self)->unmap(urid);
    };
}

LV2_URID UridMapper::map(const char* uri)
{
    std::lock_guard lock(mutex_);
    const auto found = ids_.find(uri);
    if (found != ids_.end())
        return found->second;
    uris_.push_back(std::make_unique<std::string>(uri));
    const auto id = static_cast<LV2_URID>(uris_.size());
    ids_.emplace(uri, id);
    return id;
}

const char* UridMapper::unmap(LV2_URID urid)
{
    std::lock_guard lock(mutex_);
    return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1]->c_str() : nullptr;
}

LilvHost::LilvHost(double sampleRate, int maxBlock, const std::string& sessionFolder)
    : maxBlock_(maxBlock)
    , maxBlockOption_(maxBlock)
    , silentIn_(static_cast<std::size_t>(maxBlock), 0.0f)
    , scratchOut_(static_cast<std::size_t>(maxBlock), 0.0f)
    , controlIn_(kAtomBufferBytes / 8, 0)
    , midiOut_(kAtomBufferBytes / 8, 0)
    , notifyOut_(kAtomBufferBytes / 8, 0)
    , session_(sessionFolder)
{
    world_ = lilv_world_new();
    lilv_world_load_specifications(world_);
    lilv_world_load_plugin_classes(world_);
    Node bundle(lilv_new_file_uri(world_, nullptr, (lv2Bundle() + "/").c_str()));
    lilv_world_load_bundle(world_, bundle.node);
    Node uri(lilv_new_uri(world_, kPluginUri));
    plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri.node);
    if (!plugin_)
        throw std::runtime_error("the bundle " + lv2Bundle() + " has no " + kPluginUri);

    mapFeature_ = { LV2_URID__map, urids_.mapFeature() };
    unmapFeature_ = { LV2_URID__unmap, urids_.unmapFeature() };
    options_[0] = { LV2_OPTIONS_INSTANCE, 0, urids_.map(LV2_BUF_SIZE__maxBlockLength),
        sizeof(std::int32_t), urids_.map(LV2_ATOM__Int), &maxBlockOption_ };
    options_[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
    optionsFeature_ = { LV2_OPTIONS__options, options_ };
    if (!session_.empty())
        installPathFeatures();
    const std::vector<const LV2_Feature*> list = instantiationFeatures();
    instance_ = lilv_plugin_instantiate(plugin_, sampleRate, list.data());
    if (!instance_)
        throw std::runtime_error("the plug-in did not instantiate");

    Node audio(lilv_new_uri(world_, LV2_CORE__AudioPort));
    Node controlClass(lilv_new_uri(world_, LV2_CORE__ControlPort));
    Node atom(lilv_new_uri(world_, LV2_ATOM__AtomPort));
    Node input(lilv_new_uri(world_, LV2_CORE__InputPort));
    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin_);
    controls_.assign(ports, 0.0f);
    std::vector<float> defaults(ports, 0.0f);
    lilv_plugin_get_port_ranges_float(plugin_, nullptr, nullptr, defaults.data());
    for (std::uint32_t i = 0; i < ports; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, i);
        const bool isInput = lilv_port_is_a(plugin_, port, input.node);
        if (lilv_port_is_a(plugin_, port, controlClass.node)) {
            controls_[i] = defaults[i];
            controlPorts_[lilv_node_as_string(lilv_port_get_symbol(plugin_, port))] = i;
            lilv_instance_connect_port(instance_, i, &controls_[i]);
        } else if (lilv_port_is_a(plugin_, port, audio.node)) {
            (isInput ? audioInPort_ : audioOutPort_) = i;
        } else if (lilv_port_is_a(plugin_, port, atom.node)) {
            const std::string symbol = lilv_node_as_string(lilv_port_get_symbol(plugin_, port));
            std::vector<std::uint64_t>& buffer
                = isInput ? controlIn_ : (symbol == "notify" ? notifyOut_ : midiOut_);
            lilv_instance_connect_port(instance_, i, buffer.data());
        }
    }
    events_.reserve(1 << 14);
}

LilvHost::~LilvHost()
{
    if (instance_) {
        if (active_)
            lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }
    lilv_world_free(world_);
}

std::vector<const LV2_Feature*> LilvHost::features()
{
    return { &mapFeature_, &unmapFeature_, &optionsFeature_, nullptr };
}

std::vector<const LV2_Feature*> LilvHost::instantiationFeatures()
{
    if (session_.empty())
        return features();
    return { &mapFeature_, &unmapFeature_, &optionsFeature_, &makePathFeature_, &freePathFeature_,
        nullptr };
}

std::vector<const LV2_Feature*> LilvHost::stateFeatures()
{
    if (session_.empty())
        return features();
    return { &mapFeature_, &unmapFeature_, &optionsFeature_, &mapPathFeature_, &freePathFeature_,
        nullptr };
}

void LilvHost::installPathFeatures()
{
    instanceFolder_ = (fs::path(session_) / "plugins" / std::to_string(++instancesMade)).string();
    makePath_.handle = this;
    makePath_.path = [](LV2_State_Make_Path_Handle handle, const char* path) {
        auto* host = static_cast<LilvHost*>(handle);
        host->countPathCall();
        ++host->pathsMade_;
        if (host->bareNames_)
            return strdup(path);
        // The host makes the folders the file needs.
        const fs::path made = fs::path(host->instanceFolder_) / "scratch" / path;
        fs::create_directories(made.parent_path());
        return strdup(made.c_str());
    };
    // Paths inside the session are stored relative to it.
    mapPath_.handle = this;
    mapPath_.abstract_path = [](LV2_State_Map_Path_Handle handle, const char* path) {
        auto* host = static_cast<LilvHost*>(handle);
        host->countPathCall();
        const std::string inside = host->session_ + "/";
        const std::string given = path;
        return strdup(given.rfind(inside, 0) == 0 ? given.c_str() + inside.size() : path);
    };
    mapPath_.absolute_path = [](LV2_State_Map_Path_Handle handle, const char* path) {
        auto* host = static_cast<LilvHost*>(handle);
        host->countPathCall();
        return strdup(path[0] == '/' ? path : (fs::path(host->session_) / path).c_str());
    };
    freePath_.handle = this;
    freePath_.free_path = [](LV2_State_Free_Path_Handle handle, char* path) {
        auto* host = static_cast<LilvHost*>(handle);
        host->countPathCall();
        ++host->pathsFreed_;
        std::free(path);
    };
    makePathFeature_ = { LV2_STATE__makePath, &makePath_ };
    mapPathFeature_ = { LV2_STATE__mapPath, &mapPath_ };
    freePathFeature_ = { LV2_STATE__freePath, &freePath_ };
}

void LilvHost::activate()
{
    lilv_instance_activate(instance_);
    active_ = true;
}

void LilvHost::deactivate()
{
    lilv_instance_deactivate(instance_);
    active_ = false;
}

void LilvHost::setControl(const std::string& symbol, float value)
{
    controls_.at(controlPorts_.at(symbol)) = value;
}

float LilvHost::control(const std::string& symbol) const
{
    return controls_.at(controlPorts_.at(symbol));
}

std::vector<std::string> LilvHost::controlSymbols() const
{
    std::vector<std::pair<std::uint32_t, std::string>> byIndex;
    for (const auto& [symbol, index] : controlPorts_)
        byIndex.emplace_back(index, symbol);
    std::sort(byIndex.begin(), byIndex.end());
    std::vector<std::string> symbols;
    for (const auto& entry : byIndex)
        symbols.push_back(entry.second);
    return symbols;
}

void LilvHost::setOutputFile(const std::string& path)
{
    pendingFile_ = path;
}

void LilvHost::writeControlSequence()
{
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, urids_.mapFeature());
    lv2_atom_forge_set_buffer(
        &forge, reinterpret_cast<std::uint8_t*>(controlIn_.data()), kAtomBufferBytes);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    if (!pendingFile_.empty()) {
        lv2_atom_forge_frame_time(&forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object(&forge, &object, 0, urids_.map(LV2_PATCH__Set));
        lv2_atom_forge_key(&forge, urids_.map(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, urids_.map("urn:kelmoran:tavi#outputFile"));
        lv2_atom_forge_key(&forge, urids_.map(LV2_PATCH__value));
        lv2_atom_forge_path(
            &forge, pendingFile_.c_str(), static_cast<std::uint32_t>(pendingFile_.size()));
        lv2_atom_forge_pop(&forge, &object);
        pendingFile_.clear();
    }
    if (askFile_) {
        lv2_atom_forge_frame_time(&forge, 0);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object(&forge, &object, 0, urids_.map(LV2_PATCH__Get));
        lv2_atom_forge_key(&forge, urids_.map(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, urids_.map("urn:kelmoran:tavi#outputFile"));
        lv2_atom_forge_pop(&forge, &object);
        askFile_ = false;
    }
    lv2_atom_forge_pop(&forge, &sequence);
}

void LilvHost::readMidiOutput(int n)
{
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(midiOut_.data());
    const LV2_URID midi = urids_.map(LV2_MIDI__MidiEvent);
    LV2_ATOM_SEQUENCE_FOREACH(sequence, event)
    {
        if (event->body.type != midi)
            continue;
        if (event->time.frames < 0 || event->time.frames >= n)
            throw std::runtime_error("a MIDI event outside the cycle");
        const auto* bytes = static_cast<const std::uint8_t*>(LV2_ATOM_BODY_CONST(&event->body));
        events_.push_back({ streamed_ + event->time.frames,
            std::vector<std::uint8_t>(bytes, bytes + event->body.size) });
    }
}

void LilvHost::readNotify()
{
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(notifyOut_.data());
    LV2_ATOM_SEQUENCE_FOREACH(sequence, event)
    {
        if (event->body.type != urids_.map(LV2_ATOM__Object))
            continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
        if (object->body.otype != urids_.map(LV2_PATCH__Set))
            continue;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get(object, urids_.map(LV2_PATCH__property), &property,
            urids_.map(LV2_PATCH__value), &value, 0);
        if (property && value && value->type == urids_.map(LV2_ATOM__Path)
            && reinterpret_cast<const LV2_Atom_URID*>(property)->body
                == urids_.map("urn:kelmoran:tavi#outputFile"))
            notifiedFile_ = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
    }
}

void LilvHost::process(const float* input, float* output, int n)
{
    if (n > maxBlock_)
        throw std::runtime_error("block longer than the largest block");
    writeControlSequence();
    // The output sequence: the host gives its capacity, the plug-in fills it.
    for (std::vector<std::uint64_t>* buffer : { &midiOut_, &notifyOut_ }) {
        auto* out = reinterpret_cast<LV2_Atom_Sequence*>(buffer->data());
        out->atom.type = urids_.map(LV2_ATOM__Chunk);
        out->atom.size = static_cast<std::uint32_t>(kAtomBufferBytes - sizeof(LV2_Atom));
    }
    lilv_instance_connect_port(instance_, audioInPort_, const_cast<float*>(input));
    lilv_instance_connect_port(instance_, audioOutPort_, output);
    {
        AllocationCounter counter;
        inRun_ = true;
        lilv_instance_run(instance_, static_cast<std::uint32_t>(n));
        inRun_ = false;
        runAllocations_ += counter.count();
    }
    readMidiOutput(n);
    readNotify();
    streamed_ += n;
}

void LilvHost::stream(const std::vector<float>& samples, std::int64_t silence)
{
    std::vector<float> block(static_cast<std::size_t>(maxBlock_));
    for (std::size_t at = 0; at < samples.size(); at += static_cast<std::size_t>(maxBlock_)) {
        const std::size_t n = std::min(samples.size() - at, static_cast<std::size_t>(maxBlock_));
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, block.begin());
        process(block.data(), scratchOut_.data(), static_cast<int>(n));
    }
    while (silence > 0) {
        const int n = static_cast<int>(std::min<std::int64_t>(silence, maxBlock_));
        process(silentIn_.data(), scratchOut_.data(), n);
        silence -= n;
    }
}

const void* LilvHost::portValue(
    const char* symbol, void* self, std::uint32_t* size, std::uint32_t* type)
{
    auto* host = static_cast<LilvHost*>(self);
    const auto found = host->controlPorts_.find(symbol);
    if (found == host->controlPorts_.end()) {
        *size = 0;
        *type = 0;
        return nullptr;
    }
    *size = sizeof(float);
    *type = host->urids_.map(LV2_ATOM__Float);
    return &host->controls_[found->second];
}

void LilvHost::setPortValue(
    const char* symbol, void* self, const void* value, std::uint32_t size, std::uint32_t type)
{
    auto* host = static_cast<LilvHost*>(self);
    const auto found = host->controlPorts_.find(symbol);
    if (found == host->controlPorts_.end() || size != sizeof(float)
        || type != host->urids_.map(LV2_ATOM__Float))
        return;
    std::memcpy(&host->controls_[found->second], value, sizeof(float));
}

LilvState* LilvHost::snapshot()
{
    const std::vector<const LV2_Feature*> list = features();
    return lilv_state_new_from_instance(plugin_, instance_, urids_.mapFeature(), nullptr, nullptr,
        nullptr, nullptr, portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, list.data());
}

void LilvHost::restore(const LilvState* state)
{
    const std::vector<const LV2_Feature*> list = features();
    lilv_state_restore(state, instance_, setPortValue, this, 0, list.data());
}

LilvState* LilvHost::saveAndLoad(const LilvState* state, const std::string& folder)
{
    if (lilv_state_save(world_, urids_.mapFeature(), urids_.unmapFeature(), state, nullptr,
            folder.c_str(), "state.ttl"))
        throw std::runtime_error("lilv could not save the state in " + folder);
    return lilv_state_new_from_file(
        world_, urids_.mapFeature(), nullptr, (folder + "/state.ttl").c_str());
}

void LilvHost::saveState(const std::string& folder)
{
    if (session_.empty())
        throw std::runtime_error("saving a session needs a session folder");
    // As Ardour: files the instance made are copied into the instance's folder, links to
    // outside files go to the session's, and lilv passes the plug-in the path features.
    const std::vector<const LV2_Feature*> list = features();
    LilvState* state = lilv_state_new_from_instance(plugin_, instance_, urids_.mapFeature(),
        (fs::path(instanceFolder_) / "scratch").c_str(),
        (fs::path(instanceFolder_) / "files").c_str(), (fs::path(session_) / "externals").c_str(),
        folder.c_str(), portValue, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, list.data());
    const int failed = lilv_state_save(world_, urids_.mapFeature(), urids_.unmapFeature(), state,
        nullptr, folder.c_str(), "state.ttl");
    lilv_state_free(state);
    if (failed)
        throw std::runtime_error("lilv could not save the state in " + folder);
}

void LilvHost::restoreState(const std::string& folder)
{
    LilvState* state = lilv_state_new_from_file(
        world_, urids_.mapFeature(), nullptr, (folder + "/state.ttl").c_str());
    if (!state)
        throw std::runtime_error("lilv could not read the state in " + folder);
    restore(state);
    lilv_state_free(state);
}

std::map<std::string, LilvHost::Property> LilvHost::pluginProperties()
{
    struct Collector {
        LilvHost* host;
        std::map<std::string, Property> properties;
    } collector { this, {} };
    const auto store = [](LV2_State_Handle handle, std::uint32_t key, const void* value,
                           std::size_t size, std::uint32_t type, std::uint32_t) {
        auto* c = static_cast<Collector*>(handle);
        const auto* bytes = static_cast<const std::uint8_t*>(value);
        c->properties[c->host->urids_.unmap(key)]
            = { c->host->urids_.unmap(type), std::vector<std::uint8_t>(bytes, bytes + size) };
        return LV2_STATE_SUCCESS;
    };
    const auto* state = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance_, LV2_STATE__interface));
    if (!state)
        throw std::runtime_error("the plug-in has no state interface");
    const std::vector<const LV2_Feature*> list = stateFeatures();
    if (state->save(lilv_instance_get_handle(instance_), store, &collector,
            LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, list.data())
        != LV2_STATE_SUCCESS)
        throw std::runtime_error("the plug-in could not save its state");
    return collector.properties;
}

void LilvHost::restorePluginProperties(const std::map<std::string, Property>& properties)
{
    struct Source {
        LilvHost* host;
        const std::map<std::string, Property>* properties;
    } source { this, &properties };
    const auto retrieve = [](LV2_State_Handle handle, std::uint32_t key, std::size_t* size,
                              std::uint32_t* type, std::uint32_t* flags) -> const void* {
        auto* s = static_cast<Source*>(handle);
        const auto found = s->properties->find(s->host->urids_.unmap(key));
        if (found == s->properties->end())
            return nullptr;
        *size = found->second.value.size();
        *type = s->host->urids_.map(found->second.type.c_str());
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return found->second.value.data();
    };
    const auto* state = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance_, LV2_STATE__interface));
    if (!state)
        throw std::runtime_error("the plug-in has no state interface");
    const std::vector<const LV2_Feature*> list = stateFeatures();
    if (state->restore(lilv_instance_get_handle(instance_), retrieve, &source,
            LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, list.data())
        != LV2_STATE_SUCCESS)
        throw std::runtime_error("the plug-in could not restore its state");
}

std::string propertyText(
    const std::map<std::string, LilvHost::Property>& properties, const std::string& key)
{
    const LilvHost::Property& p = properties.at(key);
    EXPECT_EQ(p.type, "http://lv2plug.in/ns/ext/atom#Path");
    return std::string(p.value.begin(), std::find(p.value.begin(), p.value.end(), 0));
}

} // namespace tavi::test
