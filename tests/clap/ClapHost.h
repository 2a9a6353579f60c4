#pragma once

#include <clap/clap.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small CLAP host, written against the CLAP headers alone, so that it runs
// wherever the plug-in does. It offers the host extensions the JUCE CLAP
// wrapper uses, processes on an audio thread of its own and records every
// line the plug-in logs.
namespace ClapHost
{
// A loaded .clap file: its entry initialised, its plug-in factory found.
class Module
{
public:
    explicit Module (const std::string& path);
    ~Module();
    Module (const Module&) = delete;
    Module& operator= (const Module&) = delete;

    const clap_plugin_factory* factory() const { return pluginFactory; }
    std::string error;

private:
    void* library = nullptr;
    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* pluginFactory = nullptr;
};

// One MIDI or note event going in or coming out, with its time in the block.
struct Event
{
    uint32_t time = 0;
    uint16_t type = CLAP_EVENT_MIDI;
    uint8_t data[3] {};
    // For parameter events.
    clap_id paramId = 0;
    double value = 0.0;
};

Event midi (uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
Event note (uint32_t time, bool on, int channel, int key, double velocity);
Event param (uint32_t time, clap_id id, double value);

// One plug-in instance and the host it sees.
class Instance
{
public:
    Instance (const Module& module, const char* pluginId);
    ~Instance();
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool created() const { return plugin != nullptr; }
    const clap_plugin* get() const { return plugin; }
    template<typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();

    // One block on the audio thread: events in, the plug-in's output events
    // appended to out. False when the plug-in reported an error.
    bool process (uint32_t frames, const std::vector<Event>& in, std::vector<Event>& out);

    // Parameters by their displayed name; CLAP_INVALID_ID when none.
    clap_id parameterId (const std::string& name) const;
    bool parameterInfo (clap_id id, clap_param_info& info) const;
    double parameterValue (clap_id id) const;

    bool saveState (std::vector<uint8_t>& bytes) const;
    bool loadState (const std::vector<uint8_t>& bytes) const;

    // Runs the main thread's duties for about the given time: the plug-in's
    // timers, its file descriptors and its callback requests.
    void runMainLoop (int milliseconds);
    // How many of the plug-in's timer and file descriptor callbacks the main loop has made.
    int mainLoopCallbacks() const { return callbacksMade; }

    // Lines the plug-in logged as its own or the host's misbehaviour, and
    // calls made on the wrong thread.
    std::vector<std::string> misbehaviour;

private:
    static const void* getExtension (const clap_host* host, const char* id);
    static Instance& of (const clap_host* host) { return *static_cast<Instance*> (host->host_data); }
    void runOnAudioThread (const std::function<void()>& job);
    void expectMainThread (const char* what);

    clap_host host {};
    const clap_plugin* plugin = nullptr;
    bool active = false;
    std::thread::id mainThread;

    // The audio thread runs one job at a time, handed over under the lock.
    std::mutex jobLock;
    std::condition_variable jobChanged;
    const std::function<void()>* job = nullptr;
    bool stopping = false;
    std::thread audio;
    std::atomic<bool> callbackRequested { false };

    struct Timer
    {
        clap_id id;
        uint32_t periodMs;
        int64_t dueMs;
    };
    std::vector<Timer> timers;
    struct Descriptor
    {
        int fd;
        clap_posix_fd_flags_t flags;
    };
    std::vector<Descriptor> descriptors;
    clap_id nextTimerId = 1;
    int callbacksMade = 0;

    friend struct Extensions;
};
} // namespace ClapHost
