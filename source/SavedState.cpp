/*
 * Turns a saved block into a tree that can become the live setting, in two stages. The text stage
 * works on the raw bytes: xmlTextOf yields a view into the block, and isValidUtf8 and isWellNested
 * scan such a view without changing or copying it. The tree stage works on the parsed result:
 * dropRepeatedProperties and clampParameterValues edit the nodes in place, and install completes
 * the tree and hands it over. The functions share no state of their own, so the order of the
 * checks is up to the caller.
 */
#include "SavedState.h"

#include "ParameterIds.h"
#include "StateIds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace SavedState
{
// ValueTree is a reference-counted handle, so the entries added here also appear in the caller's
// tree.
void install (juce::AudioProcessorValueTreeState& parameterState, juce::ValueTree tree)
{
    std::array<bool, ParameterIds::count> present {};

    for (const auto& child : tree)
    {
        if (! child.hasType (StateIds::param))
            continue;

        // An unknown id matches no slot and a repeated one sets its flag again, so neither
        // disturbs the result.
        const auto id = child.getProperty (StateIds::id).toString();
        for (size_t i = 0; i < present.size(); ++i)
            present[i] = present[i] || id == ParameterIds::all[i];
    }

    for (size_t i = 0; i < present.size(); ++i)
    {
        if (present[i])
            continue;

        juce::ValueTree entry (StateIds::param);
        entry.setProperty (StateIds::id, ParameterIds::all[i], nullptr);
        // The raw value is in the parameter's own unit, not 0 to 1. It has to be read before
        // replaceState, which changes the live values.
        entry.setProperty (StateIds::value, parameterState.getRawParameterValue (ParameterIds::all[i])->load(), nullptr);
        tree.appendChild (entry, nullptr);
    }

    parameterState.replaceState (tree);
}

void dropRepeatedProperties (juce::ValueTree& tree)
{
    // A name counts as repeated when it occurs again further on, so properties a=1, b=2, a=3 are
    // caught at the first a and end up as b=2, a=1.
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        auto repeated = false;
        for (int j = i + 1; j < tree.getNumProperties() && ! repeated; ++j)
            repeated = tree.getPropertyName (j) == name;

        if (! repeated)
            continue;

        // Removal takes the first of a name, so all go and the first comes back.
        const auto first = tree.getProperty (name);
        while (tree.hasProperty (name))
            tree.removeProperty (name, nullptr);
        tree.setProperty (name, first, nullptr);
        // Each restart follows the loss of at least one duplicate, so the loop ends.
        i = -1; // the indices have moved; this name is single now
    }

    // The copied handle still refers to the same node. Recursion goes as deep as the tree, so a
    // nesting limit on the text also bounds the stack here.
    for (auto child : tree)
        dropRepeatedProperties (child);
}

void clampParameterValues (juce::ValueTree& parameterTree, juce::AudioProcessorValueTreeState& parameterState)
{
    for (auto child : parameterTree)
    {
        if (! child.hasType (StateIds::param))
            continue;

        const auto* parameter = parameterState.getParameter (child.getProperty (StateIds::id).toString());
        const auto* value = child.getPropertyPointer (StateIds::value);

        if (parameter == nullptr || value == nullptr)
            continue;

        // Clamped in double: a huge number would not fit a float.
        const auto parsed = static_cast<double> (*value);
        const auto& range = parameter->getNormalisableRange();
        // NaN needs its own branch: it fails both of jlimit's comparisons and would come back
        // unchanged. It becomes the range start, while 1e300 in a range of 0 to 200 becomes 200.
        const auto clamped = std::isnan (parsed) ? (double) range.start
                                                 : juce::jlimit ((double) range.start, (double) range.end, parsed);

        // Values already in range are not rewritten, so they keep their stored form.
        if (std::isnan (parsed) || clamped != parsed)
            child.setProperty (StateIds::value, (float) clamped, nullptr);
    }
}

std::string_view xmlTextOf (const void* data, int sizeInBytes)
{
    // Four bytes of magic and four of length come before the text; a block of exactly 8 bytes has
    // none.
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != 0x21324356) // "VC2!"
        return {};

    // A length of 2^31 or more turns negative in the cast and is refused with zero.
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return {};

    // The stated length is not relied on beyond the block's end: 100 bytes claiming 500 give at
    // most 92.
    const auto available = (size_t) juce::jmin (length, sizeInBytes - 8);
    const auto* text = bytes + 8;

    // The decoder's string ends at the first zero byte.
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, available));
    // The view points into data and is valid only as long as that block is.
    return { text, zero != nullptr ? (size_t) (zero - text) : available };
}

bool isValidUtf8 (std::string_view text)
{
    // Lead-byte pattern, continuation bytes, smallest code point not overlong.
    struct Form
    {
        unsigned mask, pattern;
        size_t continuations;
        uint32_t smallest;
    };
    static constexpr Form forms[] = { { 0xe0, 0xc0, 1, 0x80 }, { 0xf0, 0xe0, 2, 0x800 }, { 0xf8, 0xf0, 3, 0x10000 } };

    for (size_t i = 0; i < text.size();)
    {
        const auto lead = (unsigned char) text[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // A lead byte is matched by its top bits: 0xc3 & 0xe0 is 0xc0, a two-byte form. Stray
        // continuation bytes match no form.
        const auto* form = std::find_if (std::begin (forms), std::end (forms), [lead] (const Form& f)
                                         { return (lead & f.mask) == f.pattern; });
        if (form == std::end (forms) || text.size() - i <= form->continuations)
            return false;

        // The bits outside the mask are the lead's payload. For 0xc3 0xa9 that is 3, then 3 << 6 |
        // 0x29 gives 0xe9.
        auto codePoint = (uint32_t) (lead & ~form->mask & 0xffu);
        for (size_t k = 1; k <= form->continuations; ++k)
        {
            const auto next = (unsigned char) text[i + k];
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = codePoint << 6 | (next & 0x3fu);
        }

        // Checked on the decoded number: 0xed 0xa0 0x80 has a correct byte pattern but decodes to
        // 0xd800, a surrogate.
        if (codePoint < form->smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += form->continuations + 1;
    }
    return true;
}

namespace
{
    bool startsWith (std::string_view text, size_t pos, std::string_view prefix)
    {
        // compare shortens the range at the end of the text, so a prefix cut off there is simply
        // unequal; pos itself must not exceed the size.
        return text.compare (pos, prefix.size(), prefix) == 0;
    }
}

bool isWellNested (std::string_view text, size_t maxDepth, size_t maxAttributes)
{
    constexpr auto npos = std::string_view::npos;
    std::vector<std::string_view> open;
    size_t pos = 0;

    // Every step moves pos forward, so the scan is linear in the text.
    const auto skipPast = [&] (std::string_view terminator)
    {
        const auto end = text.find (terminator, pos);
        pos = end == npos ? npos : end + terminator.size();
        return end != npos;
    };

    for (;;)
    {
        pos = text.find ('<', pos);
        if (pos == npos)
            return false; // ended before the root element was closed

        // The longer openings are tested before plain "<!", which ends at the first '>' and would
        // stop inside a comment such as "<!-- a > b -->".
        if (startsWith (text, pos, "<?"))
        {
            // Inside an element the parser skips an instruction as blank
            // space, then steps back before it to read text: with text after
            // it, that loops for ever. Our blocks have none there.
            if (! open.empty() || ! skipPast ("?>"))
                return false;
        }
        else if (startsWith (text, pos, "<!--"))
        {
            if (! skipPast ("-->"))
                return false;
        }
        else if (startsWith (text, pos, "<![CDATA["))
        {
            if (! skipPast ("]]>"))
                return false;
        }
        else if (startsWith (text, pos, "<!"))
        {
            if (! skipPast (">"))
                return false;
        }
        else if (startsWith (text, pos, "</"))
        {
            const auto nameStart = pos + 2;
            const auto nameEnd = text.find_first_of (" \t\r\n>", nameStart);
            // Names are compared byte for byte with the innermost open element, so crossed tags
            // and a closing tag with nothing open both fail.
            if (nameEnd == npos || open.empty() || open.back() != text.substr (nameStart, nameEnd - nameStart))
                return false;

            pos = nameEnd;
            if (! skipPast (">"))
                return false;

            open.pop_back();
            if (open.empty())
                return true; // the parser ignores whatever follows the root
        }
        else
        {
            const auto nameStart = pos + 1;
            const auto nameEnd = text.find_first_of (" \t\r\n/>", nameStart);
            if (nameEnd == npos || nameEnd == nameStart)
                return false;

            // Attributes up to the first '>' outside quotes; each has one '='.
            auto quote = '\0';
            size_t attributes = 0;
            // A '>' or '=' inside quotes is part of the value: <a b="x>y=z"> ends at its last
            // character and counts one attribute.
            for (pos = nameEnd; pos < text.size(); ++pos)
            {
                const auto c = text[pos];
                if (quote != '\0')
                    quote = c == quote ? '\0' : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '=')
                    ++attributes;
                else if (c == '>')
                    break;
            }

            // An unclosed quote runs to the end of the text and is refused here.
            if (pos >= text.size() || attributes > maxAttributes)
                return false;

            const auto selfClosing = text[pos - 1] == '/';
            ++pos;

            if (selfClosing)
            {
                if (open.empty())
                    return true;
                continue;
            }

            open.push_back (text.substr (nameStart, nameEnd - nameStart));
            // Self-closing elements are never pushed, so one inside an element at maxDepth still
            // passes.
            if (open.size() > maxDepth)
                return false;
        }
    }
}
}
