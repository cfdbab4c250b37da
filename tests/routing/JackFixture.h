#pragma once

#include <jack/jack.h>

#include <chrono>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tavi::test {

// A JACK server of the tests' own: `jackd --no-realtime --sync -n <name> -d dummy -r 44100`
// with a name no other run uses. Synchronous mode makes the server wait for every client
// before the next cycle, so that a client slowed down by a sanitizer never finds its input
// buffer cleared under it by the next cycle of the client that feeds it. Starting it points JACK_DEFAULT_SERVER at it, so every client the
// process opens afterwards (ours included) talks to this server. Waits until clients can
// connect; stops the server (and waits for it to end) on destruction.
class TJackServer {
public:
    explicit TJackServer(const std::string& name);
    ~TJackServer();
    TJackServer(const TJackServer&) = delete;
    TJackServer& operator=(const TJackServer&) = delete;

    const std::string& name() const { return name_; }
    bool running() const { return pid_ > 0; }
    void stop();

    // A unique server name for this process: "tavi-test-<pid>-<n>".
    static std::string uniqueName();

private:
    std::string name_;
    pid_t pid_ = -1;
};

// One server shared by the JACK tests of a test program, started on first use and stopped
// when the program ends. Sets JACK_DEFAULT_SERVER to it (again) on every call.
TJackServer& sharedJackServer();

// Stops the shared server; the next sharedJackServer() starts a new one under a new name.
// JACK_DEFAULT_SERVER keeps naming the stopped server until then.
void stopSharedJackServer();

// A receiving JACK client of the tests' own with MIDI input ports; records every event with
// the index of the port it arrived on, in arrival order.
class TMidiReceiver {
public:
    struct Event {
        int port;
        std::vector<unsigned char> bytes;
        bool operator==(const Event&) const = default;
        // "1: 90 3c 64" in test failure messages.
        friend void PrintTo(const Event& event, std::ostream* out);
    };

    TMidiReceiver(const std::string& clientName, const std::vector<std::string>& portNames);
    ~TMidiReceiver();
    TMidiReceiver(const TMidiReceiver&) = delete;
    TMidiReceiver& operator=(const TMidiReceiver&) = delete;

    // Full JACK name of input port `index` ("client:port").
    std::string portName(int index) const;
    // Number of connections of input port `index`.
    int connectionCount(int index) const;

    std::vector<Event> events() const;
    // Waits until at least `count` events have arrived (at most `timeout`); answers them.
    std::vector<Event> waitForEvents(std::size_t count,
        std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) const;

private:
    static int process(jack_nframes_t frames, void* argument);

    jack_client_t* client_ = nullptr;
    std::vector<jack_port_t*> ports_;
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

// Polls `condition` every millisecond until it holds or `timeout` passes; answers it.
bool waitUntil(const std::function<bool()>& condition,
    std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

} // namespace tavi::test
