#pragma once

// Processes and JACK clients for driving the standalone application from the
// outside, each stopped by its destructor within a bounded time.

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace standalone_test
{
using namespace std::chrono_literals;

// Polls until the condition holds or the time is up; true when it held.
bool waitFor (const std::function<bool()>& condition, std::chrono::milliseconds timeout);

// A child process with its output in a log file.
class Process
{
public:
    Process (const std::vector<std::string>& command,
             const std::vector<std::string>& environmentChanges,
             const std::filesystem::path& logFile);
    ~Process();

    Process (const Process&) = delete;
    Process& operator= (const Process&) = delete;

    bool started() const { return pid > 0; }
    bool isRunning();
    // Sends the signal and waits for the end; the wait status, or -1 on a timeout.
    int signalAndWait (int signal, std::chrono::milliseconds timeout);

private:
    pid_t pid = -1;
    int status = -1;
};

class JackClient;

// jackd with the dummy driver at 48 kHz, 256 frames, under a name of its own,
// and one client of the test's own on it for looking at ports. One client for
// the server's life: libjack (1.9.21) can deadlock in jack_client_close when a
// process opens and closes clients in quick succession.
class JackServer
{
public:
    explicit JackServer (const std::filesystem::path& folder);
    ~JackServer();

    const std::string& getName() const { return name; }
    bool start();
    void stop();
    const JackClient& look() const { return *looker; }

private:
    std::string name;
    std::filesystem::path folder;
    std::unique_ptr<Process> process;
    std::unique_ptr<JackClient> looker;
    int starts = 0;
};

// A client of our own on the test's server, for looking at ports.
class JackClient
{
public:
    JackClient (const std::string& clientName, const std::string& serverName);
    ~JackClient();

    JackClient (const JackClient&) = delete;
    JackClient& operator= (const JackClient&) = delete;

    jack_client_t* get() const { return client; }
    std::vector<std::string> ports (const char* pattern) const;
    std::vector<std::string> connections (const std::string& port) const;

private:
    jack_client_t* client = nullptr;
};

// Plays one impulse into the application's inputs and records its outputs,
// as two clients so the graph has no cycle.
class ImpulseResponse
{
public:
    static constexpr float amplitude = 0.5f;
    static constexpr int offsetInBlock = 64;

    ImpulseResponse (const std::string& serverName, int recordFrames);
    ~ImpulseResponse();

    bool connect (const std::string& appClient);
    // Records, fires the impulse a little later and waits for the recording to fill.
    bool run (std::chrono::milliseconds timeout);

    const std::vector<float>& recorded (int channel) const { return recording[(size_t) channel]; }
    // Cycles the server reported late while recording: a recording with any
    // is not the plug-in's sound alone.
    int getXruns() const { return xruns.load(); }

private:
    static int playCallback (jack_nframes_t frames, void* arg);
    static int recordCallback (jack_nframes_t frames, void* arg);
    static int xrunCallback (void* arg);

    JackClient player, recorder;
    jack_port_t* playPorts[2] {};
    jack_port_t* recordPorts[2] {};
    std::vector<float> recording[2];
    std::atomic<bool> armed { false };
    std::atomic<bool> fire { false };
    std::atomic<size_t> recordedFrames { 0 };
    std::atomic<int> xruns { 0 };
};

// A scratch home folder for the application's settings file, with an ALSA
// default device of its own.
class ScratchHome
{
public:
    ScratchHome();
    ~ScratchHome();

    const std::filesystem::path& path() const { return folder; }
    std::filesystem::path settingsFile() const { return folder / ".config" / "Velmora.settings"; }
    // Writes the settings file with these VALUE entries (name, value).
    void writeSettings (const std::vector<std::pair<std::string, std::string>>& values) const;
    std::string readSettings() const;

private:
    std::filesystem::path folder;
};
}
