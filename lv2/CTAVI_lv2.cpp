// The effect as an LV2 plug-in: the one file that knows LV2. It carries the format-neutral
// TaviEffect: mono audio in and out (passed through, delayed by the latency), the recognised
// notes on an atom MIDI output dated inside the cycle, a control port per user parameter of the
// parameter table, the latency on a control output (lv2:reportsLatency), the output file name
// through patch:Set, and state save and restore. A state saved before the clean-up existed
// restores with the clean-up off, so that an old session sends the notes it did. The recording's
// file goes through the host's path features (StatePaths): unless a name was set or restored,
// activation makes it inside the host's folder for the instance, and the state keeps it
// relative to the session.
//
// Threads (LV2 threading classes): run() is the audio thread, which applies the ports' values
// at the start of each cycle (the effect hands the device and file switches, which open
// devices and write files, to its own worker thread); instantiate, activate, deactivate,
// restore and cleanup run on the host's instantiation thread, save on any thread.

#include "core/TaviEffect.h"
#include "lv2/Lv2Features.h"
#include "lv2/Lv2Names.h"
#include "lv2/StatePaths.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace lv2names;

// The host's MIDI messages taken from the effect per cycle; more wait for the next cycle.
constexpr int kMaxCycleEvents = 1024;

// The number of bytes of a MIDI message word (status in bits 0-7).
std::uint32_t midiLength(std::uint32_t word)
{
    const std::uint32_t status = word & 0xF0u;
    return status == 0xC0u || status == 0xD0u ? 2u : 3u;
}

class CTAVI_lv2 final : public ITaviEffectHost {
public:
    CTAVI_lv2(
        double sampleRate, LV2_URID_Map* map, long maxBlock, const LV2_Feature* const* features);
    ~CTAVI_lv2() = default;

    void connectPort(std::uint32_t port, void* data) noexcept;
    void activate();
    void run(std::uint32_t n) noexcept;
    void deactivate();

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle,
        const LV2_Feature* const* features);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
        const LV2_Feature* const* features);

    // ITaviEffectHost
    float askSampleRate() override { return rate; }

private:
    struct Uris {
        LV2_URID atomFloat, atomPath, atomString, atomUrid, atomSequence, atomObject;
        LV2_URID midiEvent, patchGet, patchSet, patchProperty, patchValue, outputFile;
        LV2_URID parameterKeys[kParameterPortCount];
    };
    void readControl() noexcept;
    void writeNotify() noexcept;
    void applyParameterPorts() noexcept;
    void writeEvents(int count) noexcept;
    void keepOldSessionNotes();
    void restoreFileName(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
        const LV2_Feature* const* features);

    float rate;
    LV2_URID_Map* map;
    StatePaths paths;
    Uris uris {};
    LV2_Atom_Forge forge {};

    const float* audioIn = nullptr;
    float* audioOut = nullptr;
    float* latencyOut = nullptr;
    const LV2_Atom_Sequence* control = nullptr;
    LV2_Atom_Sequence* midiOut = nullptr;
    LV2_Atom_Sequence* notify = nullptr;
    const float* parameterPorts[kParameterPortCount] = {};
    // The user value each port had when it was last applied (NaN: not yet). Audio thread,
    // and restore, which never runs beside it.
    float applied[kParameterPortCount];

    std::unique_ptr<TaviEffect> effect;

    // The cycle's messages for the host; audio thread only.
    THostEventQueue::Event events[kMaxCycleEvents];
    // A file name from patch:Set, waiting while a write holds the effect's name; audio thread.
    char pendingName[TaviEffect::kFileNameSize] = {};
    bool namePending = false;
    // The host is to be told the file name (asked with patch:Get, set, or restored).
    std::atomic<bool> tellName { true };
    // The file name was set, restored or made in the host's folder: activation makes none.
    // The audio thread (patch:Set) and the instantiation thread, which never run together.
    bool nameChosen = false;
};

CTAVI_lv2::CTAVI_lv2(
    double sampleRate, LV2_URID_Map* urids, long maxBlock, const LV2_Feature* const* features)
    : rate(static_cast<float>(sampleRate))
    , map(urids)
    , paths(features)
{
    uris.atomFloat = map->map(map->handle, LV2_ATOM__Float);
    uris.atomPath = map->map(map->handle, LV2_ATOM__Path);
    uris.atomString = map->map(map->handle, LV2_ATOM__String);
    uris.atomUrid = map->map(map->handle, LV2_ATOM__URID);
    uris.atomSequence = map->map(map->handle, LV2_ATOM__Sequence);
    uris.atomObject = map->map(map->handle, LV2_ATOM__Object);
    uris.midiEvent = map->map(map->handle, LV2_MIDI__MidiEvent);
    uris.patchGet = map->map(map->handle, LV2_PATCH__Get);
    uris.patchSet = map->map(map->handle, LV2_PATCH__Set);
    uris.patchProperty = map->map(map->handle, LV2_PATCH__property);
    uris.patchValue = map->map(map->handle, LV2_PATCH__value);
    uris.outputFile = map->map(map->handle, kOutputFileUri);
    for (int i = 0; i < kParameterPortCount; ++i) {
        const std::size_t index
            = static_cast<std::size_t>(ParameterPorts[static_cast<std::size_t>(i)]);
        const std::string key = std::string(kParameterKeyPrefix) + ParamTable[index].symbol;
        uris.parameterKeys[i] = map->map(map->handle, key.c_str());
        applied[i] = std::nanf("");
    }
    lv2_atom_forge_init(&forge, map);

    effect = std::make_unique<TaviEffect>(*this, maxBlock);
    effect->addOutputs(kRecordingFileName);
}

void CTAVI_lv2::connectPort(std::uint32_t port, void* data) noexcept
{
    switch (port) {
    case kPortAudioIn:
        audioIn = static_cast<const float*>(data);
        break;
    case kPortAudioOut:
        audioOut = static_cast<float*>(data);
        break;
    case kPortControl:
        control = static_cast<const LV2_Atom_Sequence*>(data);
        break;
    case kPortMidiOut:
        midiOut = static_cast<LV2_Atom_Sequence*>(data);
        break;
    case kPortNotify:
        notify = static_cast<LV2_Atom_Sequence*>(data);
        break;
    case kPortLatency:
        latencyOut = static_cast<float*>(data);
        break;
    default:
        if (port >= kFirstParameterPort && port < kPortLatency)
            parameterPorts[port - kFirstParameterPort] = static_cast<const float*>(data);
        break;
    }
}

void CTAVI_lv2::activate()
{
    // Made here, not at instantiation: a host may know the instance's folder only once the
    // instance belongs to its session (Ardour). Making the path may create folders.
    if (!nameChosen) {
        const std::optional<std::string> made = paths.makeFile(kRecordingFileName);
        if (made && effect->setOutputFileName(made->c_str())) {
            nameChosen = true;
            tellName = true;
        }
    }
    effect->adoptSampleRate();
    // The values the host set before processing starts apply now, before the first cycle, so
    // that an output switched on in a saved session records from the first sample.
    for (int i = 0; i < kParameterPortCount; ++i) {
        const float* port = parameterPorts[i];
        if (!port || *port == applied[i])
            continue;
        effect->setUserValue(ParameterPorts[static_cast<std::size_t>(i)], *port);
        applied[i] = *port;
    }
}

void CTAVI_lv2::deactivate()
{
    // Processing stops: the outputs close and the recording is written, as on a VST 2 suspend.
    effect->suspend();
}

void CTAVI_lv2::readControl() noexcept
{
    if (!control)
        return;
    LV2_ATOM_SEQUENCE_FOREACH(control, event)
    {
        const LV2_Atom* body = &event->body;
        if (body->type != uris.atomObject)
            continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*>(body);
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get(object, uris.patchProperty, &property, uris.patchValue, &value, 0);
        const bool aboutFile = property && property->type == uris.atomUrid
            && reinterpret_cast<const LV2_Atom_URID*>(property)->body == uris.outputFile;
        // patch:Get for the file name or for every property.
        if (object->body.otype == uris.patchGet && (!property || aboutFile)) {
            tellName = true;
            continue;
        }
        if (object->body.otype != uris.patchSet || !aboutFile || !value)
            continue;
        if ((value->type != uris.atomPath && value->type != uris.atomString) || value->size == 0
            || value->size >= TaviEffect::kFileNameSize)
            continue;
        std::memcpy(pendingName, LV2_ATOM_BODY_CONST(value), value->size);
        pendingName[value->size] = '\0';
        namePending = true;
    }
    // A write in progress holds the name: the new one is tried again next cycle.
    if (namePending && effect->trySetOutputFileName(pendingName)) {
        namePending = false;
        nameChosen = true;
        tellName = true;
    }
}

void CTAVI_lv2::writeNotify() noexcept
{
    if (!notify)
        return;
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(notify), notify->atom.size);
    LV2_Atom_Forge_Frame sequence;
    if (!lv2_atom_forge_sequence_head(&forge, &sequence, 0))
        return;
    char name[TaviEffect::kFileNameSize];
    // A write in progress holds the name: it is told next cycle.
    if (tellName.load(std::memory_order_relaxed)
        && effect->tryCopyOutputFileName(name, sizeof name)) {
        LV2_Atom_Forge_Frame object;
        const auto length = static_cast<std::uint32_t>(std::strlen(name));
        if (lv2_atom_forge_frame_time(&forge, 0)
            && lv2_atom_forge_object(&forge, &object, 0, uris.patchSet)
            && lv2_atom_forge_key(&forge, uris.patchProperty)
            && lv2_atom_forge_urid(&forge, uris.outputFile)
            && lv2_atom_forge_key(&forge, uris.patchValue)
            && lv2_atom_forge_path(&forge, name, length)) {
            lv2_atom_forge_pop(&forge, &object);
            tellName = false;
        }
    }
    lv2_atom_forge_pop(&forge, &sequence);
}

void CTAVI_lv2::applyParameterPorts() noexcept
{
    for (int i = 0; i < kParameterPortCount; ++i) {
        const float* port = parameterPorts[i];
        if (!port)
            continue;
        const float value = *port;
        // A port holding no number is ignored, as a restored value is.
        if (value == applied[i] || !std::isfinite(value))
            continue;
        // Inside the block: the effect hands device and file switches to its worker.
        effect->setUserValue(ParameterPorts[static_cast<std::size_t>(i)], value);
        applied[i] = value;
    }
}

void CTAVI_lv2::writeEvents(int count) noexcept
{
    if (!midiOut)
        return;
    const std::uint32_t capacity = midiOut->atom.size;
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(midiOut), capacity);
    LV2_Atom_Forge_Frame frame;
    if (!lv2_atom_forge_sequence_head(&forge, &frame, 0))
        return;
    // The effect dates the messages inside the cycle, in time order, as for VST 2 hosts.
    for (int i = 0; i < count; ++i) {
        const std::uint32_t word = static_cast<std::uint32_t>(events[i].word);
        const std::uint8_t bytes[3] = { static_cast<std::uint8_t>(word & 0xFF),
            static_cast<std::uint8_t>((word >> 8) & 0x7F),
            static_cast<std::uint8_t>((word >> 16) & 0x7F) };
        const std::uint32_t length = midiLength(word);
        if (!lv2_atom_forge_frame_time(&forge, events[i].date)
            || !lv2_atom_forge_atom(&forge, length, uris.midiEvent)
            || !lv2_atom_forge_write(&forge, bytes, length))
            break; // the host's buffer is full
    }
    lv2_atom_forge_pop(&forge, &frame);
}

void CTAVI_lv2::run(std::uint32_t n) noexcept
{
    int count = 0;
    if (effect->beginBlock()) {
        readControl();
        applyParameterPorts();
        if (audioIn)
            effect->recognize(audioIn, static_cast<long>(n));
        count = effect->takeHostEvents(static_cast<std::int32_t>(n), events, kMaxCycleEvents);
        // After recognition: the host may give the input's buffer as the output.
        if (audioIn && audioOut)
            effect->passThrough(audioIn, audioOut, static_cast<long>(n), false);
        effect->endBlock();
    } else if (audioIn && audioOut && audioIn != audioOut) {
        std::memmove(audioOut, audioIn, static_cast<std::size_t>(n) * sizeof(float));
    }
    // Hosts read the latency after every cycle.
    if (latencyOut)
        *latencyOut = static_cast<float>(effect->getLatencySamples());
    writeEvents(count);
    writeNotify();
}

LV2_State_Status CTAVI_lv2::save(
    LV2_State_Store_Function store, LV2_State_Handle handle, const LV2_Feature* const* features)
{
    char name[TaviEffect::kFileNameSize];
    effect->copyOutputFileName(name, sizeof name);
    const std::string saved = StatePaths::abstractName(name, features);
    LV2_State_Status status = store(handle, uris.outputFile, saved.c_str(), saved.size() + 1,
        uris.atomPath, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    if (status != LV2_STATE_SUCCESS)
        return status;
    // The values in force, as the effect holds them (the host saves its port values too).
    for (int i = 0; i < kParameterPortCount; ++i) {
        const float value = effect->getUserValue(ParameterPorts[static_cast<std::size_t>(i)]);
        status = store(handle, uris.parameterKeys[i], &value, sizeof value, uris.atomFloat,
            LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
        if (status != LV2_STATE_SUCCESS)
            return status;
    }
    return LV2_STATE_SUCCESS;
}

LV2_State_Status CTAVI_lv2::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
    const LV2_Feature* const* features)
{
    restoreFileName(retrieve, handle, features);
    bool cleanupSaved = false;
    for (int i = 0; i < kParameterPortCount; ++i) {
        std::size_t size = 0;
        std::uint32_t type = 0;
        std::uint32_t flags = 0;
        const void* value = retrieve(handle, uris.parameterKeys[i], &size, &type, &flags);
        if (!value || type != uris.atomFloat || size != sizeof(float))
            continue;
        float user = 0.0f;
        std::memcpy(&user, value, sizeof user);
        // A state that holds the key comes from a plug-in that had the clean-up.
        cleanupSaved = cleanupSaved || ParameterPorts[static_cast<std::size_t>(i)] == kParamCleanup;
        // A value that is no number says nothing: the one in force stays (setUserValue would
        // take it as the minimum, switching outputs off). One out of range is held to it.
        if (!std::isfinite(user))
            continue;
        effect->setUserValue(ParameterPorts[static_cast<std::size_t>(i)], user);
        // The host restores the port to the same value: nothing to apply again.
        applied[i] = user;
    }
    if (!cleanupSaved)
        keepOldSessionNotes();
    return LV2_STATE_SUCCESS;
}

void CTAVI_lv2::restoreFileName(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
    const LV2_Feature* const* features)
{
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    const void* value = retrieve(handle, uris.outputFile, &size, &type, &flags);
    if (!value || (type != uris.atomPath && type != uris.atomString))
        return;
    // A malformed name is refused: the name in force stays.
    const std::optional<std::string> name
        = StatePaths::restoredName(value, size, TaviEffect::kFileNameSize - 1, features);
    if (name && effect->setOutputFileName(name->c_str())) {
        nameChosen = true;
        tellName = true;
    }
}

void CTAVI_lv2::keepOldSessionNotes()
{
    // A state from before the clean-up: its notes were the raw ones, and stay so.
    effect->setUserValue(kParamCleanup, 0.0f);
    // The host has no value of its own for the new port and leaves it at its start value:
    // that value must not switch the clean-up on again. A value the user sets later does.
    constexpr int port = parameterPortOf(kParamCleanup);
    static_assert(port >= 0, "the clean-up is a port");
    applied[port] = userDefault(ParamTable[kParamCleanup]);
}

// ---- the descriptor's plain functions -------------------------------------------------------

CTAVI_lv2* self(LV2_Handle instance)
{
    return static_cast<CTAVI_lv2*>(instance);
}

LV2_Handle instantiate(
    const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    auto* map = lv2features::find<LV2_URID_Map>(features, LV2_URID__map);
    if (!map)
        return nullptr;
    long maxBlock = 0;
    if (auto* options
        = lv2features::find<const LV2_Options_Option>(features, LV2_OPTIONS__options)) {
        const LV2_URID maxLength = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
        const LV2_URID atomInt = map->map(map->handle, LV2_ATOM__Int);
        for (const LV2_Options_Option* o = options; o->key; ++o) {
            if (o->key == maxLength && o->type == atomInt && o->size == sizeof(std::int32_t))
                maxBlock = *static_cast<const std::int32_t*>(o->value);
        }
    }
    try {
        return new CTAVI_lv2(rate, map, maxBlock, features);
    } catch (...) {
        // No exception may cross into the host.
        return nullptr;
    }
}

void connectPort(LV2_Handle instance, std::uint32_t port, void* data)
{
    self(instance)->connectPort(port, data);
}

void activate(LV2_Handle instance)
{
    try {
        self(instance)->activate();
    } catch (...) { }
}

void run(LV2_Handle instance, std::uint32_t n)
{
    self(instance)->run(n);
}

void deactivate(LV2_Handle instance)
{
    try {
        self(instance)->deactivate();
    } catch (...) { }
}

void cleanup(LV2_Handle instance)
{
    try {
        delete self(instance);
    } catch (...) { }
}

LV2_State_Status save(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle,
    std::uint32_t, const LV2_Feature* const* features)
{
    try {
        return self(instance)->save(store, handle, features);
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_State_Status restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve,
    LV2_State_Handle handle, std::uint32_t, const LV2_Feature* const* features)
{
    try {
        return self(instance)->restore(retrieve, handle, features);
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

const void* extensionData(const char* uri)
{
    static const LV2_State_Interface state = { save, restore };
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return &state;
    return nullptr;
}

const LV2_Descriptor descriptor
    = { kPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData };

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
