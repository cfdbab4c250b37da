// The effect as an LV2 plug-in: the one file that knows LV2. It carries the format-neutral
// TaviEffect: mono audio in and out (passed through), the recognised notes on an atom MIDI
// output dated inside the cycle, a control port per user parameter of the parameter table, the
// output file name through patch:Set, and state save and restore.
//
// Threads (LV2 threading classes): run() is the audio thread; the output switches (MIDI
// device, file and host output, instrument, channel) change on the host's worker thread,
// because they open devices and write files; instantiate, activate, deactivate, restore and
// cleanup on the host's instantiation thread.

#include "core/TaviEffect.h"
#include "lv2/Lv2Names.h"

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
#include <lv2/worker/worker.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

namespace {

using namespace lv2names;

// The MIDI messages of one cycle, dated and sorted before they go out. Sized for the fullest
// cycle of long blocks: every note starting and ending in every frame of 16 frames.
constexpr int kMaxCycleEvents = 4096;
// Messages from other threads (program changes, the notes of opening and closing the host
// output), sent at the start of the next cycle.
constexpr unsigned kQueueSize = 512;

// Work for the worker thread: a parameter change, or a new output file name.
struct WorkItem {
    enum Kind : std::int32_t { parameter, fileName } kind;
    std::int32_t index;
    float hostValue;
    char path[TaviEffect::kFileNameSize];
};

// The number of bytes of a MIDI message word (status in bits 0-7).
std::uint32_t midiLength(std::uint32_t word)
{
    const std::uint32_t status = word & 0xF0u;
    return status == 0xC0u || status == 0xD0u ? 2u : 3u;
}

class CTAVI_lv2 final : public ITaviEffectHost {
public:
    CTAVI_lv2(double sampleRate, LV2_URID_Map* map, LV2_Worker_Schedule* schedule, long maxBlock);
    ~CTAVI_lv2() = default;

    void connectPort(std::uint32_t port, void* data) noexcept;
    void activate();
    void run(std::uint32_t n) noexcept;
    void deactivate();

    LV2_Worker_Status work(std::uint32_t size, const void* data);
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle,
        const LV2_Feature* const* features);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
        const LV2_Feature* const* features);

    // ITaviEffectHost
    float askSampleRate() override { return rate; }
    void sendMidiToHost(unsigned long word, std::int32_t deltaFrames) noexcept override;

private:
    struct Uris {
        LV2_URID atomFloat, atomPath, atomString, atomUrid, atomSequence, atomObject;
        LV2_URID midiEvent, patchSet, patchProperty, patchValue, outputFile;
        LV2_URID parameterKeys[kParameterPortCount];
    };
    struct Event {
        std::int32_t frame;
        std::uint32_t word;
    };

    void readControl() noexcept;
    void readParameterPorts() noexcept;
    bool scheduleWork(const WorkItem& item, std::uint32_t size) noexcept;
    void drainQueue() noexcept;
    void writeEvents(std::uint32_t n) noexcept;

    float rate;
    LV2_URID_Map* map;
    LV2_Worker_Schedule* schedule;
    Uris uris {};
    LV2_Atom_Forge forge {};

    const float* audioIn = nullptr;
    float* audioOut = nullptr;
    const LV2_Atom_Sequence* control = nullptr;
    LV2_Atom_Sequence* midiOut = nullptr;
    const float* parameterPorts[kParameterPortCount] = {};
    // The user value each port had when it was last applied (NaN: not yet). Audio thread,
    // and restore, which never runs beside it.
    float applied[kParameterPortCount];

    std::unique_ptr<TaviEffect> effect;

    // The cycle's events; audio thread only.
    Event events[kMaxCycleEvents];
    int eventCount = 0;
    // The thread inside run(), so that messages from other threads go to the queue.
    std::atomic<std::thread::id> runThread {};
    // Single reader (the audio thread), writers in turn under the mutex; the audio thread never
    // takes it.
    std::uint32_t queue[kQueueSize] = {};
    std::atomic<unsigned> queueHead { 0 }; // next to read
    std::atomic<unsigned> queueTail { 0 }; // next to write
    std::mutex queueWriters;
};

CTAVI_lv2::CTAVI_lv2(
    double sampleRate, LV2_URID_Map* urids, LV2_Worker_Schedule* worker, long maxBlock)
    : rate(static_cast<float>(sampleRate))
    , map(urids)
    , schedule(worker)
{
    uris.atomFloat = map->map(map->handle, LV2_ATOM__Float);
    uris.atomPath = map->map(map->handle, LV2_ATOM__Path);
    uris.atomString = map->map(map->handle, LV2_ATOM__String);
    uris.atomUrid = map->map(map->handle, LV2_ATOM__URID);
    uris.atomSequence = map->map(map->handle, LV2_ATOM__Sequence);
    uris.atomObject = map->map(map->handle, LV2_ATOM__Object);
    uris.midiEvent = map->map(map->handle, LV2_MIDI__MidiEvent);
    uris.patchSet = map->map(map->handle, LV2_PATCH__Set);
    uris.patchProperty = map->map(map->handle, LV2_PATCH__property);
    uris.patchValue = map->map(map->handle, LV2_PATCH__value);
    uris.outputFile = map->map(map->handle, kOutputFileUri);
    for (int i = 0; i < kParameterPortCount; ++i) {
        const char* symbol
            = ParamTable[static_cast<std::size_t>(ParameterPorts[static_cast<std::size_t>(i)])]
                  .symbol;
        const std::string key = std::string(kParameterKeyPrefix)
            + std::string(symbol, strnlen(symbol, kParamSymbolSize));
        uris.parameterKeys[i] = map->map(map->handle, key.c_str());
        applied[i] = std::nanf("");
    }
    lv2_atom_forge_init(&forge, map);

    effect = std::make_unique<TaviEffect>(*this, maxBlock);
    effect->addOutputs();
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
    default:
        if (port >= kFirstParameterPort && port < kPortCount)
            parameterPorts[port - kFirstParameterPort] = static_cast<const float*>(data);
        break;
    }
}

void CTAVI_lv2::activate()
{
    effect->resume();
    // The values the host set before processing starts apply now, before the first cycle, so
    // that an output switched on in a saved session records from the first sample.
    for (int i = 0; i < kParameterPortCount; ++i) {
        const float* port = parameterPorts[i];
        if (!port || *port == applied[i])
            continue;
        const int index = ParameterPorts[static_cast<std::size_t>(i)];
        effect->inner_chgParameter(
            index, fromUserValue(ParamTable[static_cast<std::size_t>(index)], *port));
        applied[i] = *port;
    }
}

void CTAVI_lv2::deactivate()
{
    // Processing stops: the outputs close and the recording is written, as on a VST 2 suspend.
    effect->suspend();
}

void CTAVI_lv2::sendMidiToHost(unsigned long word, std::int32_t deltaFrames) noexcept
{
    if (runThread.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
        if (eventCount < kMaxCycleEvents)
            events[eventCount++] = { deltaFrames, static_cast<std::uint32_t>(word) };
        return;
    }
    // Another thread (the worker switching an output, a channel change): the next cycle
    // sends it first. A full queue drops the message rather than wait for the audio thread.
    std::lock_guard writers(queueWriters);
    const unsigned tail = queueTail.load(std::memory_order_relaxed);
    if (tail - queueHead.load(std::memory_order_acquire) >= kQueueSize)
        return;
    queue[tail % kQueueSize] = static_cast<std::uint32_t>(word);
    queueTail.store(tail + 1, std::memory_order_release);
}

void CTAVI_lv2::drainQueue() noexcept
{
    unsigned head = queueHead.load(std::memory_order_relaxed);
    const unsigned tail = queueTail.load(std::memory_order_acquire);
    for (; head != tail && eventCount < kMaxCycleEvents; ++head)
        events[eventCount++] = { 0, queue[head % kQueueSize] };
    queueHead.store(head, std::memory_order_release);
}

bool CTAVI_lv2::scheduleWork(const WorkItem& item, std::uint32_t size) noexcept
{
    return schedule->schedule_work(schedule->handle, size, &item) == LV2_WORKER_SUCCESS;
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
        if (object->body.otype != uris.patchSet)
            continue;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        lv2_atom_object_get(object, uris.patchProperty, &property, uris.patchValue, &value, 0);
        if (!property || property->type != uris.atomUrid || !value
            || reinterpret_cast<const LV2_Atom_URID*>(property)->body != uris.outputFile)
            continue;
        if ((value->type != uris.atomPath && value->type != uris.atomString) || value->size == 0
            || value->size >= TaviEffect::kFileNameSize)
            continue;
        // Setting the name takes a lock that a file write may hold: the worker does it.
        WorkItem item;
        item.kind = WorkItem::fileName;
        item.index = 0;
        item.hostValue = 0.0f;
        std::memcpy(item.path, LV2_ATOM_BODY_CONST(value), value->size);
        item.path[value->size] = '\0';
        scheduleWork(item,
            static_cast<std::uint32_t>(offsetof(WorkItem, path) + std::strlen(item.path) + 1));
    }
}

void CTAVI_lv2::readParameterPorts() noexcept
{
    for (int i = 0; i < kParameterPortCount; ++i) {
        const float* port = parameterPorts[i];
        if (!port)
            continue;
        const float value = *port;
        if (value == applied[i] || (std::isnan(value) && std::isnan(applied[i])))
            continue;
        const int index = ParameterPorts[static_cast<std::size_t>(i)];
        const float hostValue = fromUserValue(ParamTable[static_cast<std::size_t>(index)], value);
        // Gates, velocity and equalizer are plain values the audio thread may set; everything
        // else opens, closes or writes something and goes to the worker.
        const bool here = index < kBaseParamCount
            || (index >= kParamEqualizerFirst && index < kParamEqualizerFirst + kEqualizerCount);
        if (here) {
            effect->inner_chgParameter(index, hostValue);
        } else {
            WorkItem item;
            item.kind = WorkItem::parameter;
            item.index = index;
            item.hostValue = hostValue;
            item.path[0] = '\0';
            // A full work queue: tried again next cycle.
            if (!scheduleWork(item, static_cast<std::uint32_t>(offsetof(WorkItem, path))))
                continue;
        }
        applied[i] = value;
    }
}

void CTAVI_lv2::writeEvents(std::uint32_t n) noexcept
{
    if (!midiOut)
        return;
    const std::uint32_t capacity = midiOut->atom.size;
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(midiOut), capacity);
    LV2_Atom_Forge_Frame frame;
    if (!lv2_atom_forge_sequence_head(&forge, &frame, 0))
        return;
    // Times inside the cycle: a note dated before it (its latency reaches back) goes at its
    // start, and nothing lies beyond its last frame. Sorted in time, keeping the order of
    // messages of equal time (an insertion sort of the few messages of one cycle).
    const std::int32_t last = n > 0 ? static_cast<std::int32_t>(n) - 1 : 0;
    for (int i = 0; i < eventCount; ++i) {
        std::int32_t& at = events[i].frame;
        at = at < 0 ? 0 : (at > last ? last : at);
    }
    for (int i = 1; i < eventCount; ++i) {
        const Event moving = events[i];
        int j = i - 1;
        for (; j >= 0 && events[j].frame > moving.frame; --j)
            events[j + 1] = events[j];
        events[j + 1] = moving;
    }
    for (int i = 0; i < eventCount; ++i) {
        const std::uint32_t word = events[i].word;
        const std::uint8_t bytes[3] = { static_cast<std::uint8_t>(word & 0xFF),
            static_cast<std::uint8_t>((word >> 8) & 0x7F),
            static_cast<std::uint8_t>((word >> 16) & 0x7F) };
        const std::uint32_t length = midiLength(word);
        if (!lv2_atom_forge_frame_time(&forge, events[i].frame)
            || !lv2_atom_forge_atom(&forge, length, uris.midiEvent)
            || !lv2_atom_forge_write(&forge, bytes, length))
            break; // the host's buffer is full
    }
    lv2_atom_forge_pop(&forge, &frame);
}

void CTAVI_lv2::run(std::uint32_t n) noexcept
{
    runThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    eventCount = 0;
    drainQueue();
    readControl();
    readParameterPorts();
    if (audioIn)
        effect->recognize(audioIn, static_cast<long>(n));
    if (audioIn && audioOut && audioIn != audioOut)
        std::memmove(audioOut, audioIn, static_cast<std::size_t>(n) * sizeof(float));
    writeEvents(n);
    runThread.store(std::thread::id {}, std::memory_order_relaxed);
}

LV2_Worker_Status CTAVI_lv2::work(std::uint32_t size, const void* data)
{
    if (size < offsetof(WorkItem, path) || size > sizeof(WorkItem))
        return LV2_WORKER_ERR_UNKNOWN;
    WorkItem item;
    std::memcpy(&item, data, size);
    if (item.kind == WorkItem::parameter) {
        effect->inner_chgParameter(item.index, item.hostValue);
    } else {
        item.path[sizeof item.path - 1] = '\0';
        effect->setOutputFileName(item.path);
    }
    return LV2_WORKER_SUCCESS;
}

template <typename T> T* findFeature(const LV2_Feature* const* features, const char* uri)
{
    for (int i = 0; features && features[i]; ++i) {
        if (std::strcmp(features[i]->URI, uri) == 0)
            return static_cast<T*>(features[i]->data);
    }
    return nullptr;
}

LV2_State_Status CTAVI_lv2::save(
    LV2_State_Store_Function store, LV2_State_Handle handle, const LV2_Feature* const* features)
{
    char name[TaviEffect::kFileNameSize];
    effect->copyOutputFileName(name, sizeof name);
    // With the host's path mapping the name is saved relative to the session where it can be.
    auto* mapPath = findFeature<LV2_State_Map_Path>(features, LV2_STATE__mapPath);
    auto* freePath = findFeature<LV2_State_Free_Path>(features, LV2_STATE__freePath);
    char* abstract = mapPath && name[0] ? mapPath->abstract_path(mapPath->handle, name) : nullptr;
    const char* saved = abstract ? abstract : name;
    LV2_State_Status status = store(handle, uris.outputFile, saved, std::strlen(saved) + 1,
        uris.atomPath, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    if (abstract) {
        if (freePath)
            freePath->free_path(freePath->handle, abstract);
        else
            std::free(abstract);
    }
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
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    const void* value = retrieve(handle, uris.outputFile, &size, &type, &flags);
    if (value && size > 0 && (type == uris.atomPath || type == uris.atomString)) {
        const std::string stored(
            static_cast<const char*>(value), strnlen(static_cast<const char*>(value), size));
        auto* mapPath = findFeature<LV2_State_Map_Path>(features, LV2_STATE__mapPath);
        auto* freePath = findFeature<LV2_State_Free_Path>(features, LV2_STATE__freePath);
        char* absolute = mapPath && !stored.empty()
            ? mapPath->absolute_path(mapPath->handle, stored.c_str())
            : nullptr;
        effect->setOutputFileName(absolute ? absolute : stored.c_str());
        if (absolute) {
            if (freePath)
                freePath->free_path(freePath->handle, absolute);
            else
                std::free(absolute);
        }
    }
    for (int i = 0; i < kParameterPortCount; ++i) {
        value = retrieve(handle, uris.parameterKeys[i], &size, &type, &flags);
        if (!value || type != uris.atomFloat || size != sizeof(float))
            continue;
        float user = 0.0f;
        std::memcpy(&user, value, sizeof user);
        effect->setUserValue(ParameterPorts[static_cast<std::size_t>(i)], user);
        // The host restores the port to the same value: nothing to apply again.
        applied[i] = user;
    }
    return LV2_STATE_SUCCESS;
}

// ---- the descriptor's plain functions -------------------------------------------------------

CTAVI_lv2* self(LV2_Handle instance)
{
    return static_cast<CTAVI_lv2*>(instance);
}

LV2_Handle instantiate(
    const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    auto* map = findFeature<LV2_URID_Map>(features, LV2_URID__map);
    auto* schedule = findFeature<LV2_Worker_Schedule>(features, LV2_WORKER__schedule);
    if (!map || !schedule)
        return nullptr;
    long maxBlock = 0;
    if (auto* options = findFeature<const LV2_Options_Option>(features, LV2_OPTIONS__options)) {
        const LV2_URID maxLength = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
        const LV2_URID atomInt = map->map(map->handle, LV2_ATOM__Int);
        for (const LV2_Options_Option* o = options; o->key; ++o) {
            if (o->key == maxLength && o->type == atomInt && o->size == sizeof(std::int32_t))
                maxBlock = *static_cast<const std::int32_t*>(o->value);
        }
    }
    try {
        return new CTAVI_lv2(rate, map, schedule, maxBlock);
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

LV2_Worker_Status work(LV2_Handle instance, LV2_Worker_Respond_Function, LV2_Worker_Respond_Handle,
    std::uint32_t size, const void* data)
{
    try {
        return self(instance)->work(size, data);
    } catch (...) {
        return LV2_WORKER_ERR_UNKNOWN;
    }
}

LV2_Worker_Status workResponse(LV2_Handle, std::uint32_t, const void*)
{
    return LV2_WORKER_SUCCESS;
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
    static const LV2_Worker_Interface worker = { work, workResponse, nullptr };
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return &state;
    if (std::strcmp(uri, LV2_WORKER__interface) == 0)
        return &worker;
    return nullptr;
}

const LV2_Descriptor descriptor
    = { kPluginUri, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData };

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
