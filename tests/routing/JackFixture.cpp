/*
 * Starts a private jackd on the dummy driver as a child process, waits until a client can connect
 * to it, and then points JACK_DEFAULT_SERVER at it. Stopping sends SIGTERM, then SIGKILL, and
 * afterwards removes the semaphores jackd leaves behind. A lazily created process-wide server is
 * shared by the tests. TMidiReceiver's process callback runs on JACK's thread and appends events
 * under a mutex that the test thread's readers also take. waitUntil is the polling loop behind
 * both the start-up wait and the event waits.
 */
#include "tests/routing/JackFixture.h"

#include <jack/midiport.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <glob.h>
#include <memory>
#include <ostream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawnp so that jackd inherits this process's environment.
extern char** environ;

namespace tavi::test {

namespace {

    // True once a client can connect to server `name`.
    bool serverAnswers(const std::string& name)
    {
        jack_status_t status {};
        // JackNoStartServer means a probe never launches a server itself, and JackServerName makes
        // it target `name` rather than the default server.
        jack_client_t* probe = jack_client_open("tavi-probe",
            static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status, name.c_str());
        if (!probe)
            return false;
        jack_client_close(probe);
        return true;
    }

} // namespace

TJackServer::TJackServer(const std::string& name)
    : name_(name)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // jackd's stdout and stderr go to /dev/null, so its messages stay out of the test output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> arguments
        = { "jackd", "--no-realtime", "--sync", "-n", name_, "-d", "dummy", "-r", "44100" };
    std::vector<char*> argv;
    // argv points into the strings of `arguments`, which must therefore stay alive and unchanged
    // until posix_spawnp returns.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int failed = posix_spawnp(&pid_, "jackd", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        // Leaves running() false and makes stop() a no-op.
        pid_ = -1;
        throw std::runtime_error("cannot start jackd");
    }
    // The wait ends when jackd has already exited, in which case it is reaped and pid_ is set to
    // -1, or when a probe client connects. The check of pid_ afterwards tells those two cases
    // apart.
    const bool ready = waitUntil(
        [this] {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            return serverAnswers(name_);
        },
        std::chrono::milliseconds(10000));
    if (!ready || pid_ <= 0) {
        // On a timeout this kills the jackd that is still running; if jackd had exited, stop()
        // returns at once.
        stop();
        throw std::runtime_error("jackd " + name_ + " did not come up");
    }
    // Set only once the server answers, so clients opened from here on reach it.
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
}

TJackServer::~TJackServer()
{
    stop();
}

void TJackServer::stop()
{
    if (pid_ <= 0)
        return;
    // jackd gets five seconds after SIGTERM. After that, SIGKILL and a blocking waitpid make sure
    // the child is always reaped.
    kill(pid_, SIGTERM);
    int status = 0;
    const bool ended = waitUntil(
        [&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::milliseconds(5000));
    if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    pid_ = -1;
    // jackd leaves the semaphores of clients still connected when it stops behind.
    glob_t leftovers {};
    // For the name "tavi-test-4321-0" the pattern is "/dev/shm/jack_sem.*_tavi-test-4321-0_*",
    // which matches only this server's semaphores.
    const std::string pattern = "/dev/shm/jack_sem.*_" + name_ + "_*";
    if (glob(pattern.c_str(), 0, nullptr, &leftovers) == 0)
        for (std::size_t i = 0; i < leftovers.gl_pathc; ++i)
            unlink(leftovers.gl_pathv[i]);
    globfree(&leftovers);
}

std::string TJackServer::uniqueName()
{
    // The pid separates concurrent test processes, and the atomic counter separates calls within
    // one process; the second call in process 4321 gives "tavi-test-4321-1".
    static std::atomic<int> counter { 0 };
    return "tavi-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

namespace {

    std::unique_ptr<TJackServer>& sharedServer()
    {
        // Destroyed at program exit, which runs ~TJackServer and so stops jackd.
        static std::unique_ptr<TJackServer> server;
        return server;
    }

} // namespace

TJackServer& sharedJackServer()
{
    std::unique_ptr<TJackServer>& server = sharedServer();
    if (!server)
        server = std::make_unique<TJackServer>(TJackServer::uniqueName());
    // Restores the variable in case a test in between pointed it at another server.
    setenv("JACK_DEFAULT_SERVER", server->name().c_str(), 1);
    return *server;
}

void stopSharedJackServer()
{
    // The next sharedJackServer() gets a new name because the counter has advanced.
    sharedServer().reset();
}

TMidiReceiver::TMidiReceiver(
    const std::string& clientName, const std::vector<std::string>& portNames)
{
    jack_status_t status {};
    // JackUseExactName makes the open fail instead of renaming the client, so port names are
    // exactly "clientName:port".
    client_ = jack_client_open(clientName.c_str(),
        static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), &status);
    if (!client_)
        throw std::runtime_error("cannot open receiving client " + clientName);
    for (const std::string& name : portNames) {
        jack_port_t* port
            = jack_port_register(client_, name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (!port)
            throw std::runtime_error("cannot register port " + name);
        ports_.push_back(port);
    }
    // JACK only accepts the process callback before activation.
    jack_set_process_callback(client_, &TMidiReceiver::process, this);
    if (jack_activate(client_) != 0)
        throw std::runtime_error("cannot activate receiving client " + clientName);
}

TMidiReceiver::~TMidiReceiver()
{
    jack_client_close(client_);
}

int TMidiReceiver::process(jack_nframes_t frames, void* argument)
{
    // Runs on JACK's process thread. Each event's port index is its position in ports_, which
    // follows the order of portNames.
    auto& self = *static_cast<TMidiReceiver*>(argument);
    std::lock_guard lock(self.mutex_);
    for (int index = 0; index < static_cast<int>(self.ports_.size()); ++index) {
        void* buffer = jack_port_get_buffer(self.ports_[index], frames);
        const jack_nframes_t count = jack_midi_get_event_count(buffer);
        for (jack_nframes_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            // An event that cannot be read is skipped, not recorded.
            if (jack_midi_event_get(&event, buffer, i) == 0)
                self.events_.push_back({ index, { event.buffer, event.buffer + event.size } });
        }
    }
    return 0;
}

void PrintTo(const TMidiReceiver::Event& event, std::ostream* out)
{
    *out << event.port << ":" << std::hex;
    // Bytes print in hex without padding: {1, {0x90, 0x3C, 0x64}} gives "1: 90 3c 64".
    for (unsigned char byte : event.bytes)
        *out << " " << static_cast<int>(byte);
    *out << std::dec;
}

std::string TMidiReceiver::portName(int index) const
{
    // at() throws std::out_of_range for an index past the registered ports.
    return jack_port_name(ports_.at(index));
}

int TMidiReceiver::connectionCount(int index) const
{
    return jack_port_connected(ports_.at(index));
}

std::vector<TMidiReceiver::Event> TMidiReceiver::events() const
{
    std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so callers never read events_ while the callback
    // appends to it.
    return events_;
}

std::vector<TMidiReceiver::Event> TMidiReceiver::waitForEvents(
    std::size_t count, std::chrono::milliseconds timeout) const
{
    // The result of waitUntil is ignored: on a timeout this returns whatever has arrived, possibly
    // fewer than `count`.
    waitUntil([&] { return events().size() >= count; }, timeout);
    return events();
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    // steady_clock keeps changes to the wall clock from moving the deadline.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The condition is tested before the deadline, so even a zero timeout checks it once.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace tavi::test

#if defined(__SANITIZE_THREAD__)
// The thread sanitizer reads this at start-up: the routing tests run with the suppressions
// for libjack's buffer hand-over, however they are launched.
extern "C" const char* __tsan_default_options()
{
    // TAVI_SOURCE_DIR is joined to the literal at compile time, giving an absolute path.
    return "suppressions=" TAVI_SOURCE_DIR "/tests/routing/tsan.supp";
}
#endif
