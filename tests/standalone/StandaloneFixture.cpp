/*
 * Starts jackd and other programs as child processes, plugs JACK clients into them and gives them
 * a throw-away home folder. A test brings the server up with start(), launches the application,
 * then lets an ImpulseResponse connect to the application's ports and run. Waiting is done by
 * polling through waitFor, so a hung child or server costs a test its timeout and no more. The
 * test thread and the JACK callbacks share atomics: armed and fire go to the callbacks,
 * recordedFrames and xruns come back.
 */
#include "StandaloneFixture.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace standalone_test
{
namespace
{
    // In process 4711 the first call with "velmora-test" gives velmora-test-4711-1, and the next
    // call ends in -2 whatever its prefix. The process id keeps test programs that run side by
    // side apart.
    std::string uniqueName (const char* prefix)
    {
        static int count = 0;
        return std::string (prefix) + "-" + std::to_string (::getpid()) + "-" + std::to_string (++count);
    }

    // Works on one character at a time, so the & of an inserted entity is not escaped again: a<b
    // becomes a&lt;b. An apostrophe may stay, since the values are written between double quotes.
    std::string xmlEscaped (const std::string& text)
    {
        std::string out;
        for (const char c : text)
        {
            switch (c)
            {
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '&':
                    out += "&amp;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                default:
                    out += c;
            }
        }
        return out;
    }
}

bool waitFor (const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        // Checked before the clock, so the condition runs at least once even with a timeout of
        // zero, and once more after the last sleep.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for (50ms);
    }
}

Process::Process (const std::vector<std::string>& command,
                  const std::vector<std::string>& environmentChanges,
                  const std::filesystem::path& logFile)
{
    // The environment as it is, with the given NAME=value entries replacing their names.
    std::vector<std::string> environment (environmentChanges);
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text (*entry);
        // The name keeps its = sign. Without it an inherited JACK=x would count as replaced by
        // JACK_NO_AUDIO_RESERVATION=1 and be lost.
        const auto name = text.substr (0, text.find ('=') + 1);
        bool replaced = false;
        for (const auto& change : environmentChanges)
            replaced = replaced || change.rfind (name, 0) == 0;
        if (! replaced)
            environment.push_back (text);
    }

    // Both arrays point into the strings of command and environment, which must stay unchanged
    // until the fork. They are built before it because the child must not allocate.
    std::vector<char*> argv, envp;
    for (const auto& arg : command)
        argv.push_back (const_cast<char*> (arg.c_str()));
    argv.push_back (nullptr);
    for (const auto& entry : environment)
        envp.push_back (const_cast<char*> (entry.c_str()));
    envp.push_back (nullptr);

    // O_CLOEXEC closes these two descriptors in the new program. The copies dup2 makes as 0, 1 and
    // 2 don't inherit the flag and stay open.
    const int log = ::open (logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const int devNull = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);

    pid = ::fork();
    // execve doesn't search PATH, so command[0] has to be a path. It returns only on failure, and
    // the child then exits with 127. started() therefore tells only that the fork worked; a
    // program that can't be run shows up as a child that ended early.
    if (pid == 0)
    {
        // Only async-signal-safe calls from here on. A test process that is
        // killed takes its servers and applications with it.
        ::prctl (PR_SET_PDEATHSIG, SIGTERM);
        ::dup2 (devNull, 0);
        ::dup2 (log, 1);
        ::dup2 (log, 2);
        ::execve (argv[0], argv.data(), envp.data());
        ::_exit (127);
    }
    ::close (log);
    ::close (devNull);
}

Process::~Process()
{
    if (isRunning())
        signalAndWait (SIGKILL, 10s);
}

bool Process::isRunning()
{
    if (pid <= 0)
        return false;
    // waitpid gives 0 while the child lives and its pid once it has ended, which also reaps it and
    // fills status.
    if (::waitpid (pid, &status, WNOHANG) == pid)
    {
        // A reaped pid may be given to another process, so it is forgotten here and no later
        // signal can reach a stranger. From now on started() is false too.
        pid = -1;
        return false;
    }
    return true;
}

int Process::signalAndWait (int signal, std::chrono::milliseconds timeout)
{
    // A child that has already ended gets no signal, and its stored status is returned. That is
    // the raw wait status: exit code 3 reads as 768, death by SIGKILL as 9. A process that never
    // started gives -1.
    if (! isRunning())
        return status;

    ::kill (pid, signal);
    if (! waitFor ([this]
                   { return ! isRunning(); },
                   timeout))
        return -1;
    return status;
}

// The name is chosen once per object, so a server that is stopped and started again comes back
// under the same name.
JackServer::JackServer (const std::filesystem::path& folderToUse)
    : name (uniqueName ("velmora-test"))
    , folder (folderToUse)
{
}

JackServer::~JackServer()
{
    stop();
}

bool JackServer::start()
{
    stop();
    // No real-time scheduling: CI runs in containers without the rights to it.
    process = std::make_unique<Process> (std::vector<std::string> { VELMORA_JACKD, "--no-realtime", "--name", name, "-d", "dummy", "-r", "48000", "-p", "256" },
                                         std::vector<std::string> { "JACK_NO_AUDIO_RESERVATION=1" },
                                         folder / ("jackd-" + std::to_string (++starts) + ".log"));
    if (! process->started())
        return false;

    // Ready once the driver's ports are there: a client that looks earlier
    // may find the server without them. Failed connections leave no client.
    const bool connected = waitFor ([this]
                                    {
                                        // True here only ends the wait early when jackd has died.
                                        // The isRunning() check after the wait turns that into a
                                        // failure.
                                        if (! process->isRunning())
                                            return true;
                                        looker = std::make_unique<JackClient> ("velmora-test-look", name);
                                        return looker->get() != nullptr; },
                                    10s);
    // The four ports are the dummy driver's default, two capture and two playback. looker holds an
    // open client by the time it is used here, because a dead server has already ended the
    // expression.
    return connected && process->isRunning()
           && waitFor ([this]
                       { return looker->ports ("^system:").size() == 4; },
                       10s);
}

void JackServer::stop()
{
    // The client closes while its server is still running. After this look() has nothing to refer
    // to and must not be called until start() has succeeded again.
    looker = nullptr;
    if (process == nullptr)
        return;
    if (process->signalAndWait (SIGTERM, 10s) == -1)
        process->signalAndWait (SIGKILL, 10s);
    process = nullptr;
}

JackClient::JackClient (const std::string& clientName, const std::string& serverName)
{
    jack_status_t status {};
    // JackNoStartServer makes the call fail instead of launching a server, and JackServerName
    // makes it read the last argument. On failure client is null, which the other methods check
    // for.
    client = jack_client_open (clientName.c_str(),
                               (jack_options_t) (JackNoStartServer | JackServerName),
                               &status,
                               serverName.c_str());
}

JackClient::~JackClient()
{
    if (client != nullptr)
        jack_client_close (client);
}

std::vector<std::string> JackClient::ports (const char* pattern) const
{
    std::vector<std::string> names;
    if (client == nullptr)
        return names;
    // The result is null when no port matches, which leaves names empty. The list belongs to the
    // caller and goes back through jack_free once the names are copied.
    if (const char** list = jack_get_ports (client, pattern, nullptr, 0))
    {
        for (const char** p = list; *p != nullptr; ++p)
            names.emplace_back (*p);
        jack_free (list);
    }
    return names;
}

std::vector<std::string> JackClient::connections (const std::string& port) const
{
    std::vector<std::string> names;
    if (client == nullptr)
        return names;
    if (auto* handle = jack_port_by_name (client, port.c_str()))
    {
        // Unlike jack_port_get_connections, this call also works for ports that belong to other
        // clients, such as the application's.
        if (const char** list = jack_port_get_all_connections (client, handle))
        {
            for (const char** p = list; *p != nullptr; ++p)
                names.emplace_back (*p);
            jack_free (list);
        }
    }
    return names;
}

ImpulseResponse::ImpulseResponse (const std::string& serverName, int recordFrames)
    : player ("velmora-test-play", serverName)
    , recorder ("velmora-test-record", serverName)
{
    // Sized up front, so the record callback never has to allocate on JACK's real-time thread.
    for (auto& channel : recording)
        channel.assign ((size_t) recordFrames, 0.0f);

    if (player.get() == nullptr || recorder.get() == nullptr)
        return;

    for (int c = 0; c < 2; ++c)
    {
        const auto suffix = std::to_string (c + 1);
        playPorts[c] = jack_port_register (player.get(), ("out_" + suffix).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        recordPorts[c] = jack_port_register (recorder.get(), ("in_" + suffix).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }
    // Callbacks have to be set before jack_activate, and may run as soon as it is called, so the
    // buffers and ports they use are ready by now.
    jack_set_process_callback (player.get(), playCallback, this);
    jack_set_process_callback (recorder.get(), recordCallback, this);
    jack_set_xrun_callback (recorder.get(), xrunCallback, this);
    jack_activate (player.get());
    jack_activate (recorder.get());
}

ImpulseResponse::~ImpulseResponse()
{
    // Stops the callbacks first: the members are destroyed in reverse order, so the recording and
    // the atomics go before the two clients close.
    for (auto* client : { player.get(), recorder.get() })
        if (client != nullptr)
            jack_deactivate (client);
}

bool ImpulseResponse::connect (const std::string& appClient)
{
    if (player.get() == nullptr || recorder.get() == nullptr)
        return false;

    for (int c = 0; c < 2; ++c)
    {
        const auto suffix = std::to_string (c + 1);
        // The signal runs from out_1 of the player to in_1 of the application, and from its out_1
        // to in_1 of the recorder; channel 2 likewise. A connection that already exists also
        // counts as a failure.
        if (jack_connect (player.get(), jack_port_name (playPorts[c]), (appClient + ":in_" + suffix).c_str()) != 0
            || jack_connect (recorder.get(), (appClient + ":out_" + suffix).c_str(), jack_port_name (recordPorts[c])) != 0)
            return false;
    }
    return true;
}

bool ImpulseResponse::run (std::chrono::milliseconds timeout)
{
    std::this_thread::sleep_for (200ms);
    xruns = 0; // only the recording's own cycles count, not the new connections
    armed = true;
    // Leaves about 200 ms of recording ahead of the impulse, some 9600 frames at 48 kHz, so
    // recordFrames must cover that as well as the response.
    std::this_thread::sleep_for (200ms);
    fire = true;
    // recordedFrames is not set back, so one object serves for one recording.
    return waitFor ([this]
                    { return recordedFrames.load() >= recording[0].size(); },
                    timeout);
}

int ImpulseResponse::playCallback (jack_nframes_t frames, void* arg)
{
    auto& self = *static_cast<ImpulseResponse*> (arg);
    // exchange takes the flag and clears it in one step, so a single cycle plays the impulse, on
    // both channels.
    const bool fireNow = self.fire.exchange (false);
    for (auto* port : self.playPorts)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (port, frames));
        // JACK doesn't clear output buffers, so silence has to be written in every cycle.
        std::memset (out, 0, sizeof (float) * frames);
        if (fireNow && frames > (jack_nframes_t) offsetInBlock)
            out[offsetInBlock] = amplitude;
    }
    return 0;
}

int ImpulseResponse::xrunCallback (void* arg)
{
    ++static_cast<ImpulseResponse*> (arg)->xruns;
    return 0;
}

int ImpulseResponse::recordCallback (jack_nframes_t frames, void* arg)
{
    auto& self = *static_cast<ImpulseResponse*> (arg);
    if (! self.armed)
        return 0;

    const auto done = self.recordedFrames.load();
    // Clips the last block: with room for 1000 frames and 768 done, a block of 256 copies 232.
    // Once full, count is 0.
    const auto count = std::min ((size_t) frames, self.recording[0].size() - done);
    for (int c = 0; c < 2; ++c)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (self.recordPorts[c], frames));
        std::copy (in, in + count, self.recording[c].begin() + (std::ptrdiff_t) done);
    }
    // Stored after the copy, so when run() sees the full count the samples are there to read.
    self.recordedFrames = done + count;
    return 0;
}

ScratchHome::ScratchHome()
    : folder (std::filesystem::temp_directory_path() / uniqueName ("velmora-standalone-test"))
{
    std::filesystem::create_directories (folder / ".config");
    // An ALSA device that always opens, as on any desktop: the framework's
    // own choice would be ALSA.
    std::ofstream (folder / ".asoundrc") << "pcm.!default { type null }\n";
}

ScratchHome::~ScratchHome()
{
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all (folder, ignored);
}

void ScratchHome::writeSettings (const std::vector<std::pair<std::string, std::string>>& values) const
{
    std::ofstream file (settingsFile());
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n";
    for (const auto& [name, value] : values)
        file << "  <VALUE name=\"" << name << "\" val=\"" << xmlEscaped (value) << "\"/>\n";
    file << "</PROPERTIES>\n";
}

std::string ScratchHome::readSettings() const
{
    // A missing file gives an empty string, not an error.
    std::ifstream file (settingsFile());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
}
