#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace testsupport
{
// The framework's binary wrapper around a saved state's text: four magic bytes,
// the declared length (little-endian), the text and, unless told otherwise, its
// zero byte. Damaged blocks are made by varying the parts.
inline juce::MemoryBlock stateBlock (const std::string& text, juce::uint32 declaredLength, bool terminated = true, const char* magic = "VC2!")
{
    juce::MemoryBlock block (magic, 4);
    const char lengthBytes[4] = { (char) (declaredLength & 0xff),
                                  (char) ((declaredLength >> 8) & 0xff),
                                  (char) ((declaredLength >> 16) & 0xff),
                                  (char) ((declaredLength >> 24) & 0xff) };
    block.append (lengthBytes, 4);
    block.append (text.data(), text.size());
    if (terminated)
        block.append ("", 1);
    return block;
}

// A well-formed block: the declared length counts the zero byte, as the framework writes it.
inline juce::MemoryBlock stateBlock (const std::string& text) { return stateBlock (text, (juce::uint32) text.size() + 1); }
}
