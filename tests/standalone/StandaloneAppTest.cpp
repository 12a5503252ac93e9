// The standalone application as a JACK user runs it: a JACK server of the
// test's own (dummy driver), the built application under the test's display
// with a scratch home folder, and its ports looked at from the server.

#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "StandaloneFixture.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace
{
using namespace standalone_test;

const std::string appClient = "Velmora";
const std::vector<std::string> appPorts { "Velmora:in_1", "Velmora:in_2", "Velmora:out_1", "Velmora:out_2" };

// The device setup the framework saves once a user has chosen JACK's system ports.
const std::string jackChosen = "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\"/>";

class StandaloneApp : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (server.start()) << "jackd did not start; see " << home.path(); }

    std::unique_ptr<Process> startApp()
    {
        auto app = std::make_unique<Process> (std::vector<std::string> { VELMORA_STANDALONE_BINARY },
                                              std::vector<std::string> { "HOME=" + home.path().string(), "JACK_DEFAULT_SERVER=" + server.getName() },
                                              home.path() / "app.log");
        EXPECT_TRUE (app->started());
        return app;
    }

    // Every port of the application there, each joined to its system port.
    bool appIsWiredToSystem()
    {
        const auto& client = server.look();
        const std::pair<std::string, std::string> wiring[] = {
            { "Velmora:in_1", "system:capture_1" },
            { "Velmora:in_2", "system:capture_2" },
            { "Velmora:out_1", "system:playback_1" },
            { "Velmora:out_2", "system:playback_2" },
        };
        for (const auto& [port, system] : wiring)
        {
            const auto joined = client.connections (port);
            if (std::find (joined.begin(), joined.end(), system) == joined.end())
                return false;
        }
        return true;
    }

    // What the server and the application's output show, for failure messages.
    std::string whatIsThere()
    {
        const auto& client = server.look();
        std::string text = "ports:";
        for (const auto& port : client.ports (nullptr))
            text += " " + port;
        std::ifstream log (home.path() / "app.log");
        std::stringstream lines;
        lines << log.rdbuf();
        return text + "\napplication's output:\n" + lines.str();
    }

    bool appHasPorts()
    {
        const auto& client = server.look();
        return ! client.ports ("^Velmora:").empty();
    }

    ScratchHome home;
    JackServer server { home.path() };
};

TEST_F (StandaloneApp, OpensJackWhenNoDeviceWasChosen)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> settings; // empty: no settings file
        bool opensJack;
    };
    const Case cases[] = {
        { "first start, no settings file", {}, true },
        { "settings without a device", { { "shouldMuteInput", "0" }, { "audioSetup", "" } }, true },
        { "JACK chosen", { { "audioSetup", jackChosen } }, true },
        { "no device chosen", { { "audioSetup", "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"\" audioInputDeviceName=\"\"/>" } }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::filesystem::remove (home.settingsFile());
        if (! c.settings.empty())
            home.writeSettings (c.settings);

        auto app = startApp();
        if (c.opensJack)
        {
            EXPECT_TRUE (waitFor ([this]
                                  { return appIsWiredToSystem(); },
                                  15s))
                << whatIsThere();
        }
        else
        {
            // Long enough for the device watcher to have looked several times.
            ASSERT_TRUE (waitFor ([&]
                                  { return ! app->isRunning(); },
                                  4s)
                         == false);
            EXPECT_FALSE (appHasPorts());
        }

        const auto status = app->signalAndWait (SIGTERM, 15s);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
    }
}

TEST_F (StandaloneApp, QuitSignalEndsLikeClosingTheWindow)
{
    const std::pair<const char*, int> signals[] = { { "SIGTERM", SIGTERM }, { "SIGINT", SIGINT }, { "SIGHUP", SIGHUP } };

    for (const auto& [name, number] : signals)
    {
        SCOPED_TRACE (name);
        std::filesystem::remove (home.settingsFile());
        auto app = startApp();
        ASSERT_TRUE (waitFor ([this]
                              { return appHasPorts(); },
                              15s))
            << whatIsThere();

        const auto status = app->signalAndWait (number, 15s);
        ASSERT_NE (status, -1) << "still running";
        EXPECT_TRUE (WIFEXITED (status)) << "ended by signal " << WTERMSIG (status);
        EXPECT_EQ (WEXITSTATUS (status), 0);

        // The plug-in's state and the window's place, as the close button saves them.
        const auto settings = home.readSettings();
        EXPECT_NE (settings.find ("name=\"filterState\""), std::string::npos) << settings;
        EXPECT_NE (settings.find ("name=\"windowX\""), std::string::npos) << settings;
        EXPECT_FALSE (appHasPorts()) << "the JACK client is still there";
    }
}

TEST_F (StandaloneApp, ReopensJackWhenTheServerComesBack)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> settings;
        bool serverFirst; // else the application starts before the server
    };
    const Case cases[] = {
        { "nothing chosen, server restarted", {}, true },
        { "JACK chosen, server restarted", { { "audioSetup", jackChosen } }, true },
        { "JACK chosen, server started after the application", { { "audioSetup", jackChosen } }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::filesystem::remove (home.settingsFile());
        if (! c.settings.empty())
            home.writeSettings (c.settings);

        std::unique_ptr<Process> app;
        if (c.serverFirst)
        {
            app = startApp();
            ASSERT_TRUE (waitFor ([this]
                                  { return appIsWiredToSystem(); },
                                  15s))
                << whatIsThere();
            server.stop();
        }
        else
        {
            server.stop();
            app = startApp();
            std::this_thread::sleep_for (2s);
        }

        ASSERT_TRUE (server.start());
        EXPECT_TRUE (waitFor ([this]
                              { return appIsWiredToSystem(); },
                              15s))
            << whatIsThere();
        EXPECT_TRUE (app->isRunning());

        const auto status = app->signalAndWait (SIGTERM, 15s);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
    }
}

// The sound energy of [fromMs, toMs) after the onset.
double energy (const std::vector<float>& samples, size_t onset, double fromMs, double toMs)
{
    const auto from = onset + (size_t) (fromMs * 48.0);
    const auto to = std::min (samples.size(), onset + (size_t) (toMs * 48.0));
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) samples[i] * (double) samples[i];
    return sum;
}

size_t onsetOf (const std::vector<float>& samples)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs (samples[i]) > 1.0e-4f)
            return i;
    return samples.size();
}

TEST_F (StandaloneApp, ImpulseComesOutWithTheReverb)
{
    // The feedback mute off, as a user switches it off; no device chosen.
    home.writeSettings ({ { "shouldMuteInput", "0" } });
    auto app = startApp();
    ASSERT_TRUE (waitFor ([this]
                          { return appIsWiredToSystem(); },
                          15s))
        << whatIsThere();

    // A late cycle (likely on a loaded machine, or in a sanitizer build)
    // changes what is recorded, so a recording with one is made again, after
    // the tail has died away.
    constexpr int recordFrames = 48000 * 3 / 2;
    std::unique_ptr<ImpulseResponse> recording;
    for (int attempt = 0; attempt < 4 && (recording == nullptr || recording->getXruns() > 0); ++attempt)
    {
        recording = nullptr;
        std::this_thread::sleep_for (attempt > 0 ? 3s : 0s);
        recording = std::make_unique<ImpulseResponse> (server.getName(), recordFrames);
        ASSERT_TRUE (recording->connect (appClient));
        ASSERT_TRUE (recording->run (20s));
    }
    if (recording->getXruns() > 0)
        GTEST_SKIP() << "every recording had late cycles; the sound cannot be compared";
    const auto& live = *recording;

    // The same impulse through the plug-in in this process, at the same rate,
    // block size and place in the block.
    ReverbAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    std::vector<float> offline[2] { std::vector<float> (recordFrames), std::vector<float> (recordFrames) };
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    for (int start = 0; start + 256 <= recordFrames; start += 256)
    {
        block.clear();
        if (start == 256)
            for (int c = 0; c < 2; ++c)
                block.setSample (c, ImpulseResponse::offsetInBlock, ImpulseResponse::amplitude);
        processor.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            std::copy (block.getReadPointer (c), block.getReadPointer (c) + 256, offline[c].begin() + start);
    }

    // Direct sound and early reflections, then the tail as it decays.
    const std::pair<double, double> windowsMs[] = { { 0.0, 5.0 }, { 5.0, 50.0 }, { 50.0, 200.0 }, { 200.0, 500.0 }, { 500.0, 1000.0 } };
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE ("channel " + std::to_string (c + 1));
        const auto& recorded = live.recorded (c);
        const auto onset = onsetOf (recorded);
        ASSERT_LT (onset + 48000, recorded.size()) << "no impulse came out";
        const auto offlineOnset = onsetOf (offline[c]);

        for (const auto& [from, to] : windowsMs)
        {
            const auto expected = energy (offline[c], offlineOnset, from, to);
            const auto measured = energy (recorded, onset, from, to);
            ASSERT_GT (expected, 0.0);
            EXPECT_NEAR (10.0 * std::log10 (measured / expected), 0.0, 1.0) << from << " to " << to << " ms";
        }
    }

    app->signalAndWait (SIGTERM, 15s);
}
}
