/*
 * Gives tests short queries and changes on the JACK server that is already running. Most of them
 * open a client of their own, ask one thing and close it, so no state passes between calls;
 * xruns() instead keeps one client active for the life of the process. Where PipeWire's libjack
 * behaves differently from jackd, kind() decides: bufferSize() picks its way to change the size by
 * it, and delivered() its expectations.
 */
#include "JackTestServer.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

// Null when no server answers: JackNoStartServer keeps libjack from starting one, which would hide
// that none was running. The caller closes the client.
jack_client_t* openClient()
{
    jack_status_t status;
    return jack_client_open(
        JackTestServer::uniqueClientName("query").c_str(), JackNoStartServer, &status);
}

// Copies the names and frees JACK's array. A null list, JACK's answer when there is nothing to
// list, gives an empty vector.
std::vector<std::string> names(const char** list)
{
    std::vector<std::string> result;
    for (const char** p = list; p != nullptr && *p != nullptr; ++p)
        result.emplace_back(*p);
    jack_free(list);
    return result;
}

} // namespace

bool JackTestServer::running()
{
    jack_client_t* client = openClient();
    if (client == nullptr)
        return false;
    jack_client_close(client);
    return true;
}

bool JackTestServer::required()
{
    const char* value = std::getenv("PALLOMEX_REQUIRE_SERVICES");
    return value != nullptr && std::string(value) == "1";
}

bool JackTestServer::alsaSequencerPresent()
{
    return access("/dev/snd/seq", R_OK | W_OK) == 0;
}

std::vector<std::string> JackTestServer::midiPorts(bool sources)
{
    jack_client_t* client = openClient();
    if (client == nullptr)
        return {};
    // Directions are seen from the port: one that sends is an output port, so sources asks for
    // JackPortIsOutput.
    std::vector<std::string> result = names(jack_get_ports(
        client, nullptr, JACK_DEFAULT_MIDI_TYPE, sources ? JackPortIsOutput : JackPortIsInput));
    jack_client_close(client);
    return result;
}

std::vector<std::string> JackTestServer::connections(const std::string& port)
{
    jack_client_t* client = openClient();
    if (client == nullptr)
        return {};
    std::vector<std::string> result;
    if (jack_port_t* handle = jack_port_by_name(client, port.c_str()))
        result = names(jack_port_get_all_connections(client, handle));
    jack_client_close(client);
    return result;
}

bool JackTestServer::connect(const std::string& source, const std::string& sink)
{
    jack_client_t* client = openClient();
    if (client == nullptr)
        return false;
    // JACK returns an error for a connection that exists already, so connecting the same pair
    // twice gives false the second time. The connection outlives this client, since it belongs to
    // the two ports.
    const int result = jack_connect(client, source.c_str(), sink.c_str());
    jack_client_close(client);
    return result == 0;
}

std::uint32_t JackTestServer::bufferSize()
{
    jack_client_t* client = openClient();
    if (client == nullptr)
        return 0;
    const std::uint32_t frames = jack_get_buffer_size(client);
    jack_client_close(client);
    return frames;
}

namespace {

// Runs a tool to its end, at most five seconds; its exit code, or -1.
int runTool(std::vector<std::string> args)
{
    // The pointers lead into the strings of args, which is a copy of the function's own and stays
    // unchanged until the tool has been spawned.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // What it prints says nothing the exit code does not.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return -1;
    int status = 0;
    for (int i = 0; i < 500; ++i) {
        // A tool that a signal ended has no exit code and counts as -1, like one that could not be
        // spawned.
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    // Collects the killed child, so that it does not stay behind as a zombie.
    waitpid(pid, &status, 0);
    return -1;
}

} // namespace

bool JackTestServer::bufferSize(std::uint32_t frames, std::string& why)
{
    if (kind() == "pipewire") {
        const int code = runTool({ "pw-metadata", "-n", "settings", "0", "clock.force-quantum",
            std::to_string(frames) });
        if (code != 0) {
            why = "pw-metadata failed (exit code " + std::to_string(code) + ")";
            return false;
        }
    } else {
        jack_client_t* client = openClient();
        if (client == nullptr) {
            why = "no JACK server";
            return false;
        }
        const int code = jack_set_buffer_size(client, frames);
        jack_client_close(client);
        if (code != 0) {
            why = "jack_set_buffer_size refused " + std::to_string(frames) + " frames (error "
                + std::to_string(code) + ")";
            return false;
        }
    }
    // An accepted request does not prove that the new size is in use, so the server is asked until
    // it reports it, 100 times at 50 ms, about 5 seconds of pauses.
    for (int i = 0; i < 100; ++i) {
        if (bufferSize() == frames)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why = "the server still runs " + std::to_string(bufferSize()) + " frames a cycle";
    return false;
}

// The process id keeps test programs that run side by side apart, the counter the clients within
// one: the first sink of process 4711 could be "pmxtest-4711-0-sink". JackClientWatch::others()
// recognises the tests' clients by this prefix, so the two must change together.
std::string JackTestServer::uniqueClientName(const std::string& role)
{
    static std::atomic<int> counter { 0 };
    return "pmxtest-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + role;
}

// Counts from the first call on, so a test calls it once beforehand and compares. If no server
// answers that first call, watcher stays null and the count stays 0, because a static is
// initialised only once.
int JackTestServer::xruns()
{
    static std::atomic<int> count { 0 };
    // One watching client for the whole process, closed at exit by the server's cleanup.
    static jack_client_t* watcher = [] {
        jack_client_t* client = openClient();
        if (client != nullptr) {
            jack_set_xrun_callback(
                client,
                [](void*) {
                    ++count;
                    return 0;
                },
                nullptr);
            jack_activate(client);
        }
        return client;
    }();
    (void)watcher;
    return count.load();
}

std::string JackTestServer::kind()
{
    // Asks the libjack that is loaded, not a server, so it works with none running.
    return std::strstr(jack_get_version_string(), "PipeWire") != nullptr ? "pipewire" : "jackd";
}

std::string JackTestServer::expectedKind()
{
    const char* value = std::getenv("PALLOMEX_JACK_SERVER_KIND");
    return value != nullptr ? value : "";
}

// Turns the messages a test sent into those it should expect to receive. Under PipeWire a note-on
// with velocity 0 is expected as a note-off with velocity 64 on the same channel: { 0x93, 36, 0 }
// becomes { 0x83, 36, 64 }, while { 0x93, 36, 100 } stays as it is.
std::vector<std::vector<unsigned char>> JackTestServer::delivered(
    std::vector<std::vector<unsigned char>> messages)
{
    if (kind() != "pipewire")
        return messages;
    for (std::vector<unsigned char>& m : messages)
        if (m.size() == 3 && (m[0] & 0xF0) == 0x90 && m[2] == 0) {
            m[0] = static_cast<unsigned char>(0x80 | (m[0] & 0x0F));
            m[2] = 64;
        }
    return messages;
}
