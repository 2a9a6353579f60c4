/*
 * Loads a CLAP plug-in from a shared library and drives it as a small host would. A module opens
 * the library and supplies the factory; an instance creates one plug-in from it, answers its host
 * calls and owns a second thread that plays the audio thread. Activation, state and the main loop
 * run on the thread that built the instance, while processing is handed to the audio thread and
 * waited for. Breaches of the threading rules and other oddities are gathered in a shared list
 * instead of stopping the run. Instances must be gone before their module is.
 */
#include "ClapHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <dlfcn.h>
#include <poll.h>

namespace ClapHost
{
namespace
{
// The steady clock does not jump when the system time is set, so timers and loop ends stay
// correct.
int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds> (steady_clock::now().time_since_epoch()).count();
}

// An event list over a vector, for the plug-in's input and output.
struct InputList
{
    explicit InputList (const std::vector<Event>& in)
    {
        for (const auto& e : in)
        {
            Stored s {};
            if (e.type == CLAP_EVENT_MIDI)
            {
                s.midi = { { sizeof (clap_event_midi), e.time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 },
                           0,
                           { e.data[0], e.data[1], e.data[2] } };
            }
            else if (e.type == CLAP_EVENT_PARAM_VALUE)
            {
                // The null is the parameter's cookie. The four -1 values are wildcards for note
                // id, port, channel and key, so the value applies to the parameter as a whole.
                s.param = { { sizeof (clap_event_param_value), e.time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE,
                              0 },
                            e.paramId,
                            nullptr,
                            -1,
                            -1,
                            -1,
                            -1,
                            e.value };
            }
            else
            {
                // Handles note-on and note-off alike by passing the event's own type on. The -1
                // leaves the note id unspecified, and 0 is the port.
                s.note = { { sizeof (clap_event_note), e.time, CLAP_CORE_EVENT_SPACE_ID, e.type, 0 },
                           -1,
                           0,
                           e.data[0],
                           e.data[1],
                           e.value };
            }
            stored.push_back (s);
        }
        // The callbacks find this object through the stored address, so it must not be copied or
        // moved once built.
        list.ctx = this;
        list.size = [] (const clap_input_events* l)
        { return (uint32_t) static_cast<InputList*> (l->ctx)->stored.size(); };
        list.get = [] (const clap_input_events* l, uint32_t index) -> const clap_event_header*
        {
            // Hands out a pointer into the vector. It stays valid because nothing is added after
            // the constructor.
            auto& all = static_cast<InputList*> (l->ctx)->stored;
            return index < all.size() ? &all[index].header : nullptr;
        };
    }

    // Each event struct begins with the same header, so a pointer to the header serves for
    // whichever kind is stored, and the plug-in casts it by type.
    union Stored
    {
        clap_event_header header;
        clap_event_midi midi;
        clap_event_note note;
        clap_event_param_value param;
    };
    std::vector<Stored> stored;
    clap_input_events list {};
};

struct OutputList
{
    explicit OutputList (std::vector<Event>& out) : events (out)
    {
        list.ctx = this;
        list.try_push = [] (const clap_output_events* l, const clap_event_header* h)
        {
            auto& self = *static_cast<OutputList*> (l->ctx);
            Event e;
            e.time = h->time;
            // Type numbers have meaning within their own event space, so an event from a foreign
            // space gets a value that can't be mistaken for a core type.
            e.type = h->space_id == CLAP_CORE_EVENT_SPACE_ID ? h->type : UINT16_MAX;
            if (e.type == CLAP_EVENT_MIDI)
                std::memcpy (e.data, reinterpret_cast<const clap_event_midi*> (h)->data, 3);
            else if (e.type == CLAP_EVENT_PARAM_VALUE)
            {
                e.paramId = reinterpret_cast<const clap_event_param_value*> (h)->param_id;
                e.value = reinterpret_cast<const clap_event_param_value*> (h)->value;
            }
            self.events.push_back (e);
            return true;
        };
    }

    // Refers to the caller's vector and appends to it; events from earlier blocks stay unless the
    // caller clears them.
    std::vector<Event>& events;
    clap_output_events list {};
};

struct Stream
{
    std::vector<uint8_t>& bytes;
    // Used for reading; writing appends at the end and leaves it at 0.
    size_t position = 0;
};
} // namespace

Event midi (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
{
    Event e;
    e.time = time;
    e.type = CLAP_EVENT_MIDI;
    e.data[0] = status;
    e.data[1] = data1;
    e.data[2] = data2;
    return e;
}

// Channel and key travel in the first two data bytes, where the input list picks them up again,
// and the velocity in the value.
Event note (uint32_t time, bool on, int channel, int key, double velocity)
{
    Event e;
    e.time = time;
    e.type = on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF;
    e.data[0] = (uint8_t) channel;
    e.data[1] = (uint8_t) key;
    e.value = velocity;
    return e;
}

Event param (uint32_t time, clap_id id, double value)
{
    Event e;
    e.time = time;
    e.type = CLAP_EVENT_PARAM_VALUE;
    e.paramId = id;
    e.value = value;
    return e;
}

Module::Module (const std::string& path)
{
    // RTLD_NOW resolves functions at once, so a missing symbol fails here rather than in mid-run.
    // RTLD_LOCAL keeps the library's symbols away from those loaded later.
    library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        error = dlerror();
        return;
    }
    entry = static_cast<const clap_plugin_entry*> (dlsym (library, "clap_entry"));
    // The order matters: the pointer is checked before it is read, and the version before any
    // function is called.
    if (entry == nullptr || ! clap_version_is_compatible (entry->clap_version) || ! entry->init (path.c_str()))
    {
        error = "no usable clap_entry in " + path;
        // Cleared so that the destructor does not call deinit() after an init() that failed or was
        // not reached.
        entry = nullptr;
        return;
    }
    pluginFactory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (pluginFactory == nullptr)
        error = "no plug-in factory";
}

Module::~Module()
{
    // Must come before dlclose(), which may unmap the code that deinit() runs.
    if (entry != nullptr)
        entry->deinit();
    if (library != nullptr)
        dlclose (library);
}

// The host extensions, each a table of functions that find their instance
// through the host pointer.
struct Extensions
{
    static inline const clap_host_log log {
        [] (const clap_host* h, clap_log_severity severity, const char* message)
        {
            // Other severities are ordinary messages and are dropped.
            if (severity == CLAP_LOG_HOST_MISBEHAVING || severity == CLAP_LOG_PLUGIN_MISBEHAVING)
                Instance::of (h).misbehaviour.push_back (std::to_string (severity) + ": " +
                                                         (message != nullptr ? message : ""));
        }
    };

    static inline const clap_host_thread_check threadCheck {
        [] (const clap_host* h) { return std::this_thread::get_id() == Instance::of (h).mainThread; },
        [] (const clap_host* h) { return std::this_thread::get_id() == Instance::of (h).audio.get_id(); }
    };

    static inline const clap_host_timer_support timerSupport {
        [] (const clap_host* h, uint32_t periodMs, clap_id* id)
        {
            auto& self = Instance::of (h);
            self.expectMainThread ("timer_support.register_timer");
            *id = self.nextTimerId++;
            // The period is raised to at least 1 ms for later rounds. The first call falls due one
            // requested period from now: registered at 1000 with 20, it is due at 1020.
            self.timers.push_back ({ *id, std::max<uint32_t> (periodMs, 1), nowMs() + periodMs });
            return true;
        },
        [] (const clap_host* h, clap_id id)
        {
            auto& self = Instance::of (h);
            self.expectMainThread ("timer_support.unregister_timer");
            const auto before = self.timers.size();
            std::erase_if (self.timers, [id] (const auto& t) { return t.id == id; });
            // An unknown id erases nothing, so the sizes match and the plug-in is told false.
            return self.timers.size() != before;
        }
    };

    static inline const clap_host_posix_fd_support fdSupport {
        [] (const clap_host* h, int fd, clap_posix_fd_flags_t flags)
        {
            auto& self = Instance::of (h);
            self.expectMainThread ("posix_fd_support.register_fd");
            self.descriptors.push_back ({ fd, flags });
            return true;
        },
        [] (const clap_host* h, int fd, clap_posix_fd_flags_t flags)
        {
            auto& self = Instance::of (h);
            for (auto& d : self.descriptors)
                if (d.fd == fd)
                    d.flags = flags;
            return true;
        },
        [] (const clap_host* h, int fd)
        {
            auto& self = Instance::of (h);
            self.expectMainThread ("posix_fd_support.unregister_fd");
            std::erase_if (self.descriptors, [fd] (const auto& d) { return d.fd == fd; });
            return true;
        }
    };

    // Resize requests are granted without touching any window, while requests to show or hide are
    // refused.
    static inline const clap_host_gui gui { [] (const clap_host*) {},
                                            [] (const clap_host*, uint32_t, uint32_t) { return true; },
                                            [] (const clap_host*) { return false; },
                                            [] (const clap_host*) { return false; }, [] (const clap_host*, bool) {} };

    static inline const clap_host_params params { [] (const clap_host* h, clap_param_rescan_flags)
                                                  { Instance::of (h).expectMainThread ("params.rescan"); },
                                                  [] (const clap_host* h, clap_id, clap_param_clear_flags)
                                                  { Instance::of (h).expectMainThread ("params.clear"); },
                                                  [] (const clap_host*) {} };

    static inline const clap_host_state state { [] (const clap_host* h)
                                                { Instance::of (h).expectMainThread ("state.mark_dirty"); } };

    static inline const clap_host_latency latency { [] (const clap_host*) {} };

    // Offers both dialects because the input list can carry raw MIDI as well as CLAP notes.
    static inline const clap_host_note_ports notePorts { [] (const clap_host*) -> uint32_t
                                                         { return CLAP_NOTE_DIALECT_MIDI | CLAP_NOTE_DIALECT_CLAP; },
                                                         [] (const clap_host* h, uint32_t)
                                                         { Instance::of (h).expectMainThread ("note_ports.rescan"); } };

    static inline const clap_host_audio_ports audioPorts { [] (const clap_host*, uint32_t) { return true; },
                                                           [] (const clap_host* h, uint32_t) {
                                                               Instance::of (h).expectMainThread ("audio_ports.rescan");
                                                           } };
};

// Compares the text of the ids, since the plug-in passes its own copy of each string. The tables
// are static and hold no instance data, so they can serve several instances; null tells the
// plug-in that an extension is not offered.
const void* Instance::getExtension (const clap_host*, const char* id)
{
    const std::string name (id);
    if (name == CLAP_EXT_LOG)
        return &Extensions::log;
    if (name == CLAP_EXT_THREAD_CHECK)
        return &Extensions::threadCheck;
    if (name == CLAP_EXT_TIMER_SUPPORT)
        return &Extensions::timerSupport;
    if (name == CLAP_EXT_POSIX_FD_SUPPORT)
        return &Extensions::fdSupport;
    if (name == CLAP_EXT_GUI)
        return &Extensions::gui;
    if (name == CLAP_EXT_PARAMS)
        return &Extensions::params;
    if (name == CLAP_EXT_STATE)
        return &Extensions::state;
    if (name == CLAP_EXT_LATENCY)
        return &Extensions::latency;
    if (name == CLAP_EXT_NOTE_PORTS)
        return &Extensions::notePorts;
    if (name == CLAP_EXT_AUDIO_PORTS)
        return &Extensions::audioPorts;
    return nullptr;
}

void Instance::expectMainThread (const char* what)
{
    if (std::this_thread::get_id() != mainThread)
        misbehaviour.push_back (std::string (what) + " called off the main thread");
}

// Whichever thread constructs the instance counts as the main thread from then on, and main-thread
// calls are judged against it.
Instance::Instance (const Module& module, const char* pluginId) : mainThread (std::this_thread::get_id())
{
    // Started before the plug-in is created, so the thread check has an audio thread to compare
    // with and the destructor has a thread to join even if creation fails.
    audio = std::thread (
        [this]
        {
            std::unique_lock lock (jobLock);
            for (;;)
            {
                // Sleeps until there is work or the end is asked for. Pending work goes first: the
                // thread leaves when it wakes with no job.
                jobChanged.wait (lock, [this] { return job != nullptr || stopping; });
                if (job == nullptr)
                    return;
                (*job)();
                // Cleared after the work has returned, because this is the sign the waiting caller
                // looks for.
                job = nullptr;
                jobChanged.notify_all();
            }
        });

    // Filled in before the plug-in is created, since the plug-in may call the host from its
    // creation or init().
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Trevanta CLAP test host";
    host.vendor = "Kelvane";
    host.url = "https://kelvane.com";
    host.version = "1";
    host.get_extension = getExtension;
    host.request_restart = [] (const clap_host*) {};
    host.request_process = [] (const clap_host*) {};
    // Just sets a flag, as a plug-in may ask from any thread; the main loop makes the actual call
    // later.
    host.request_callback = [] (const clap_host* h) { of (h).callbackRequested = true; };

    if (module.factory() == nullptr)
        return;
    plugin = module.factory()->create_plugin (module.factory(), &host, pluginId);
    // A plug-in whose init() fails must still be destroyed, and the null pointer then marks the
    // instance as empty.
    if (plugin != nullptr && ! plugin->init (plugin))
    {
        plugin->destroy (plugin);
        plugin = nullptr;
    }
}

Instance::~Instance()
{
    if (plugin != nullptr)
    {
        // Needs the audio thread to stop processing, so it has to come before that thread is told
        // to end.
        deactivate();
        plugin->destroy (plugin);
    }
    {
        std::lock_guard lock (jobLock);
        // Set under the lock so that the change can't slip in between the thread's check and its
        // sleep, which would lose the wake-up and hang join().
        stopping = true;
    }
    jobChanged.notify_all();
    audio.join();
}

bool Instance::activate (double sampleRate, uint32_t maxFrames)
{
    // Lets a caller activate again with another rate or block size, as CLAP forbids activating an
    // active plug-in.
    deactivate();
    active = plugin->activate (plugin, sampleRate, 1, maxFrames);
    if (active)
    {
        bool started = false;
        // CLAP wants processing started on the audio thread but activation on the main one. A
        // refused start is noted as misbehaviour; the return value speaks for activation alone.
        runOnAudioThread ([&] { started = plugin->start_processing (plugin); });
        if (! started)
            misbehaviour.push_back ("start_processing failed");
    }
    return active;
}

void Instance::deactivate()
{
    if (! active)
        return;
    // Undoes activation in reverse, with each call on the thread it belongs to.
    runOnAudioThread ([this] { plugin->stop_processing (plugin); });
    plugin->deactivate (plugin);
    active = false;
}

// Blocks until the work is done, so callers may capture local variables by reference. The work
// runs with the lock held and must not call this method itself, or it would wait for its own
// thread.
void Instance::runOnAudioThread (const std::function<void()>& work)
{
    std::unique_lock lock (jobLock);
    // Storing the address is enough because the function outlives the wait below.
    job = &work;
    jobChanged.notify_all();
    jobChanged.wait (lock, [this] { return job == nullptr; });
}

bool Instance::process (uint32_t frames, const std::vector<Event>& in, std::vector<Event>& out)
{
    // Filled with 0.5 so that a plug-in which leaves the buffer alone is noticed. The extra sample
    // keeps the pointers real for a block of 0 frames.
    std::vector<float> left (frames + 1, 0.5f), right (frames + 1, 0.5f);
    float* channels[] = { left.data(), right.data() };
    clap_audio_buffer output {};
    output.data32 = channels;
    output.channel_count = 2;

    // Both lists must live until the audio thread is done, since the process structure points into
    // them.
    InputList input (in);
    OutputList output_events (out);

    clap_process p {};
    // Means that no steady time is available. The fields not set here stay zero, so the plug-in
    // gets no transport and no audio inputs.
    p.steady_time = -1;
    p.frames_count = frames;
    p.audio_outputs = &output;
    p.audio_outputs_count = 1;
    p.in_events = &input.list;
    p.out_events = &output_events.list;

    clap_process_status status = CLAP_PROCESS_ERROR;
    runOnAudioThread ([&] { status = plugin->process (plugin, &p); });

    // The output is silence whatever the buffer held.
    for (uint32_t i = 0; i < frames; ++i)
        if (std::fpclassify (left[i]) != FP_ZERO || std::fpclassify (right[i]) != FP_ZERO)
        {
            // The first sample that is not zero ends the scan, so a block adds at most one entry.
            // Negative zero passes as silence, but the tiniest other value does not.
            misbehaviour.push_back ("audio output is not silent");
            break;
        }
    // Any status other than an error counts as success, including those that let the plug-in
    // sleep.
    return status != CLAP_PROCESS_ERROR;
}

clap_id Instance::parameterId (const std::string& name) const
{
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    if (params == nullptr)
        return CLAP_INVALID_ID;
    for (uint32_t i = 0; i < params->count (plugin); ++i)
    {
        clap_param_info info {};
        if (params->get_info (plugin, i, &info) && name == info.name)
            return info.id;
    }
    return CLAP_INVALID_ID;
}

// The structure is overwritten by each parameter tried, so its contents mean something to the
// caller just when this returns true.
bool Instance::parameterInfo (clap_id id, clap_param_info& info) const
{
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    for (uint32_t i = 0; params != nullptr && i < params->count (plugin); ++i)
        if (params->get_info (plugin, i, &info) && info.id == id)
            return true;
    return false;
}

double Instance::parameterValue (clap_id id) const
{
    // Doubles as the answer for a missing extension or a failed read, so it is clear for
    // parameters whose range excludes -1.
    double value = -1.0;
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    if (params == nullptr || ! params->get_value (plugin, id, &value))
        return -1.0;
    return value;
}

bool Instance::saveState (std::vector<uint8_t>& bytes) const
{
    const auto* state = extension<clap_plugin_state> (CLAP_EXT_STATE);
    if (state == nullptr)
        return false;
    bytes.clear();
    Stream s { bytes };
    clap_ostream stream { &s,
                          [] (const clap_ostream* o, const void* data, uint64_t size) -> int64_t
                          {
                              // A few bytes at a time, as a host writing to a pipe may take them.
                              auto& target = static_cast<Stream*> (o->ctx)->bytes;
                              // Taking less than was offered makes the plug-in call again for the
                              // rest. A single write of 2500 bytes goes through as 1000, 1000 and
                              // 500 if it heeds the returned counts.
                              const auto taken = std::min<uint64_t> (size, 1000);
                              const auto* from = static_cast<const uint8_t*> (data);
                              target.insert (target.end(), from, from + taken);
                              return (int64_t) taken;
                          } };
    return state->save (plugin, &stream);
}

bool Instance::loadState (const std::vector<uint8_t>& bytes) const
{
    const auto* state = extension<clap_plugin_state> (CLAP_EXT_STATE);
    if (state == nullptr)
        return false;
    // The stream holds a reference that can be written through, which the const argument can't
    // supply.
    auto copy = bytes;
    Stream s { copy };
    clap_istream stream { &s,
                          [] (const clap_istream* i, void* data, uint64_t size) -> int64_t
                          {
                              auto& source = *static_cast<Stream*> (i->ctx);
                              // With 1500 bytes and the position at 1000, a request for 1000 gets
                              // 500. The next one gets 0, which tells the plug-in that the stream
                              // has ended.
                              const auto taken = std::min<uint64_t> (size, source.bytes.size() - source.position);
                              if (taken > 0)
                                  std::memcpy (data, source.bytes.data() + source.position, taken);
                              source.position += taken;
                              return (int64_t) taken;
                          } };
    return state->load (plugin, &stream);
}

// Must run on the main thread. Each pass serves a requested callback, then ready descriptors, then
// due timers; a pass under way when the time runs out is still completed.
void Instance::runMainLoop (int milliseconds)
{
    const auto* timerExtension = extension<clap_plugin_timer_support> (CLAP_EXT_TIMER_SUPPORT);
    const auto* fdExtension = extension<clap_plugin_posix_fd_support> (CLAP_EXT_POSIX_FD_SUPPORT);
    const auto end = nowMs() + milliseconds;

    while (nowMs() < end)
    {
        // The flag is cleared before the call, so a request made from inside on_main_thread() is
        // kept for the next pass.
        if (callbackRequested.exchange (false))
            plugin->on_main_thread (plugin);

        // Built afresh in each pass and walked instead of the registered list, so a callback may
        // add or remove descriptors without upsetting the loop.
        std::vector<pollfd> polled;
        for (const auto& d : descriptors)
        {
            short events = 0;
            if (d.flags & CLAP_POSIX_FD_READ)
                events |= POLLIN;
            if (d.flags & CLAP_POSIX_FD_WRITE)
                events |= POLLOUT;
            polled.push_back ({ d.fd, events, 0 });
        }
        // Waits at most 5 ms, which bounds how late a timer can be noticed. With no descriptors it
        // is simply a short sleep that keeps the loop from spinning.
        poll (polled.data(), polled.size(), 5);

        for (const auto& p : polled)
        {
            clap_posix_fd_flags_t flags = 0;
            if (p.revents & POLLIN)
                flags |= CLAP_POSIX_FD_READ;
            if (p.revents & POLLOUT)
                flags |= CLAP_POSIX_FD_WRITE;
            // poll() reports these whether or not they were asked for, so an error reaches the
            // plug-in even on a descriptor registered for reading alone.
            if (p.revents & (POLLERR | POLLHUP))
                flags |= CLAP_POSIX_FD_ERROR;
            if (flags != 0 && fdExtension != nullptr)
            {
                fdExtension->on_fd (plugin, p.fd, flags);
                ++callbacksMade;
            }
        }

        // The plug-in may register and unregister timers from inside a timer.
        const auto now = nowMs();
        // Ids are gathered first, because changing the timer list while walking it would
        // invalidate the iteration.
        std::vector<clap_id> due;
        for (auto& t : timers)
            if (t.dueMs <= now)
            {
                due.push_back (t.id);
                // Counts from now, not from the missed time, so a late timer fires once instead of
                // catching up. With a period of 20, due at 1000 and seen at 1050, it is next due
                // at 1070.
                t.dueMs = now + t.periodMs;
            }
        for (const auto id : due)
            if (timerExtension != nullptr)
            {
                timerExtension->on_timer (plugin, id);
                ++callbacksMade;
            }
    }
}
} // namespace ClapHost
