#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string_view>

// Installing parameter trees, and the checks applied to state blocks from host
// projects before anything of them is installed. A project file may have been
// cut short, edited by hand or written by something else.
namespace SavedState
{
// Installs a parameter tree as the live setting (under the parameter
// state's lock; clears the undo history). A parameter the tree has no
// PARAM entry for keeps its current value: the entry is added with it,
// where the framework alone would reset the parameter to its default.
void install (juce::AudioProcessorValueTreeState& parameterState, juce::ValueTree tree);

// An attribute given twice in one element (or once plainly and once as
// "base64:" + its name) leaves two properties of one name in the tree made
// from it: the parameter state reads the first, a save writes the last, so the
// project would reopen at a value that was never heard. Keeps the first of
// each name, in every node.
void dropRepeatedProperties (juce::ValueTree& tree);

// Brings every `value` of a known PARAM entry into its parameter's range;
// text that is no number (NaN included) reads as 0 and is clamped too.
// Unknown ids and everything else in the tree are left as they are.
void clampParameterValues (juce::ValueTree& parameterTree, juce::AudioProcessorValueTreeState& parameterState);

// The XML text of a block in the framework's binary wrapper, exactly as
// its decoder reads it; empty when the header is not acceptable.
std::string_view xmlTextOf (const void* data, int sizeInBytes);

// True when the text is well-formed UTF-8: no stray continuation byte, no
// cut or overlong sequence, no surrogate, nothing beyond U+10FFFF. Our blocks
// always are. The framework's decoder reads anything else leniently (a stray
// 0xbc, or the overlong 0xc0 0xbc, reads as '<'), so markup hidden that way
// would pass the structure checks below unseen.
bool isValidUtf8 (std::string_view text);

// Our own blocks nest three deep (root, setting, entry).
inline constexpr size_t maxNestingDepth = 64;

// Ours carry at most two attributes per element.
inline constexpr size_t maxAttributesPerElement = 64;

// True when every element of the text is closed by a matching tag, none
// nests deeper than maxDepth, none carries more than maxAttributes
// attributes and no processing instruction ("<?...?>") stands inside the
// root element. The framework's parser accepts a text cut short inside a
// closing tag, never returns from an instruction followed by text inside an
// element, and recurses once per level, so a hostile block nested deep
// enough would overflow the stack. Attributes are kept as tree
// properties and written back one by one with a search of those already
// written, so thousands on one element would make every later save
// quadratic (100 000 take half a minute).
bool isWellNested (std::string_view text, size_t maxDepth, size_t maxAttributes = maxAttributesPerElement);
}
