/*
 * Runs a jackd process for one test and controls its life. start() forks it and probes with
 * answers() until a client can connect; end() signals it and reaps it, for both stop() and the
 * destructor. They share _pid, which is above 0 only while there is a child that has not been
 * reaped, and the log file that jackd writes and output() reads.
 */
#include "JackPrivateServer.h"

#include "JackTestServer.h"

#include <jack/jack.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

void quiet(const char*) { }
void toStderr(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
}

// libjack complains on stderr at every refused attempt while the server comes up or goes.
bool answers(const std::string& server)
{
    jack_status_t status;
    // libjack keeps these handlers for the whole process, so they are silenced only around the
    // attempt and then set to print on stderr.
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    jack_client_t* client = jack_client_open(JackTestServer::uniqueClientName("probe").c_str(),
        static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status, server.c_str());
    jack_set_error_function(toStderr);
    jack_set_info_function(toStderr);
    if (client == nullptr)
        return false;
    jack_client_close(client);
    return true;
}

} // namespace

JackPrivateServer::JackPrivateServer()
    : _name(JackTestServer::uniqueClientName("server"))
    , _log((std::filesystem::temp_directory_path() / (_name + ".log")).string())
    , _pid(-1)
    , _killed(false)
{
    start();
}

void JackPrivateServer::start()
{
    _pid = fork();
    if (_pid == 0) {
        // The file becomes the child's stdout and stderr; each start empties it.
        const int log = open(_log.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        dup2(log, 1);
        dup2(log, 2);
        execlp("jackd", "jackd", "-n", _name.c_str(), "--no-realtime", "-d", "dummy", "-r", "48000",
            "-p", "1024", static_cast<char*>(nullptr));
        // Reached only if jackd could not be run. _exit() ends the child without the exit handlers
        // and buffered output it inherited from the test program.
        _exit(127);
    }
    for (int i = 0; i < 100 && _pid > 0 && !answers(_name); ++i) {
        int status = 0;
        // A child that has already ended will not answer, so the wait stops early. One that is
        // alive but silent after 100 tries keeps its _pid, for end() to stop.
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

JackPrivateServer::~JackPrivateServer()
{
    end(SIGTERM);
    // A killed server leaves its entry in JACK's table of servers (eight at most on a machine);
    // one started under the same name, once its clients have gone, takes the entry over and
    // frees it when it stops cleanly.
    if (_killed) {
        start();
        end(SIGTERM);
    }
    std::filesystem::remove(_log);
}

std::string JackPrivateServer::output() const
{
    std::ifstream in(_log);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string JackPrivateServer::unavailable()
{
    if (JackTestServer::kind() == "pipewire")
        return "PipeWire's libjack serves here, and it reaches no jackd of the test's own";
    return std::string();
}

bool JackPrivateServer::running() const
{
    return _pid > 0 && answers(_name);
}

bool JackPrivateServer::stop(int signal)
{
    _killed = _killed || signal == SIGKILL;
    return end(signal);
}

bool JackPrivateServer::end(int signal)
{
    // This guard matters: kill() with -1 would signal every process the user may signal, and with
    // 0 the test's own process group.
    if (_pid <= 0)
        return true;
    kill(_pid, signal);
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (waitpid(_pid, &status, WNOHANG) == _pid) {
            _pid = -1;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // After 100 waits of 50 ms, about 5 seconds, the process is forced to end. SIGKILL cannot be
    // ignored, so the wait that follows needs no limit.
    kill(_pid, SIGKILL);
    waitpid(_pid, nullptr, 0);
    _pid = -1;
    return false;
}
