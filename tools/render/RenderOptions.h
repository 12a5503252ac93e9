#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>
#include <vector>

namespace velmora::render
{
// Output sample format; `keep` follows the input (24-bit for the demo).
enum class SampleFormat
{
    keep,
    int16,
    int24,
    float32
};

// Everything the command line asks for, checked for form but not yet against
// the plug-in (parameter ids, preset names) or the file system.
struct RenderOptions
{
    juce::String inputPath; // empty: render the built-in demo
    juce::String outputPath; // empty: derived from the input, or the demo's file name
    std::optional<juce::String> preset;
    std::vector<std::pair<juce::String, juce::String>> settings; // --set id=value, in order
    juce::String statePath;
    juce::String saveStatePath;
    juce::String reportPath;
    juce::String octaveDecayPath; // JSON: broadband and octave-band decay of the tail
    int blockSize = 512;
    std::optional<double> sampleRate; // only for the generated demo
    std::optional<double> tailSeconds; // empty: the plug-in's reported tail
    SampleFormat format = SampleFormat::keep;
    bool quiet = false;
    bool showHelp = false;
    bool showVersion = false;
    bool listPresets = false;
    bool listParameters = false;
};

inline constexpr const char* demoFileName = "velmora-demo.wav";
inline constexpr double demoSampleRate = 48000.0;
inline constexpr int maxBlockSize = 65536;
inline constexpr double minSampleRate = 8000.0;
inline constexpr double maxSampleRate = 384000.0;
inline constexpr double maxTailSeconds = 600.0;

// Throws RenderError with a one-line message for anything malformed.
RenderOptions parseCommandLine (int argc, char* argv[]);

juce::String helpText();
}
