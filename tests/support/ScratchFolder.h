#pragma once

#include <juce_core/juce_core.h>

#include <unistd.h>

namespace testsupport
{
// A folder of this process's own in the temporary directory, made empty and
// removed again with the object. CTest runs test cases in parallel processes:
// the process id keeps their folders apart.
struct ScratchFolder
{
    explicit ScratchFolder (const juce::String& prefix)
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (prefix + "-" + juce::String (::getpid())))
    {
        folder.deleteRecursively();
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

    const juce::File folder;
};
}
