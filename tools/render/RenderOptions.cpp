/*
 * Turns the program's arguments into one filled-in RenderOptions value and supplies the help text.
 * The parser walks the arguments once, looks each option up in a static table, and hands the table
 * entry with its value text to a single function that checks the value and stores it. Arguments
 * that are not options are collected along the way and assigned to input and output only after the
 * walk, when any --output is known. Any malformed argument throws RenderError at once, so a caller
 * gets a complete result or none. Nothing here opens a file.
 */
#include "RenderOptions.h"

#include "RenderError.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace velmora::render
{
namespace
{
    // Links a table entry to its case in apply(). A new option needs an enumerator, a row in
    // optionTable and a case there.
    enum class OptionId
    {
        output,
        preset,
        set,
        state,
        saveState,
        block,
        rate,
        tail,
        report,
        octaveDecay,
        bits,
        quiet,
        help,
        version,
        listPresets,
        listParameters
    };

    struct OptionInfo
    {
        // Stored without the leading dashes, because findLong() compares it with text whose dashes
        // are already removed.
        const char* longName;
        char shortName; // 0: long form only
        // Decides whether the parser consumes a value for the option, from the same argument or
        // the next one, or refuses one.
        bool takesValue;
        OptionId id;
    };

    // Both lookups return references into this table, which stay valid because it has static
    // storage. Adding a long name can make an abbreviation that works today ambiguous: "--re"
    // selects report only while no other name starts with "re".
    constexpr OptionInfo optionTable[] = {
        { "output", 'o', true, OptionId::output },
        { "preset", 'p', true, OptionId::preset },
        { "set", 's', true, OptionId::set },
        { "state", 0, true, OptionId::state },
        { "save-state", 0, true, OptionId::saveState },
        { "block", 'b', true, OptionId::block },
        { "rate", 'r', true, OptionId::rate },
        { "tail", 't', true, OptionId::tail },
        { "report", 0, true, OptionId::report },
        { "octave-decay", 0, true, OptionId::octaveDecay },
        { "bits", 0, true, OptionId::bits },
        { "quiet", 'q', false, OptionId::quiet },
        { "help", 'h', false, OptionId::help },
        { "version", 'V', false, OptionId::version },
        { "list-presets", 0, false, OptionId::listPresets },
        { "list-parameters", 0, false, OptionId::listParameters },
    };

    // The noreturn attribute lets the lookup functions end in a call to fail() without a return
    // statement, and lets callers rely on a checked value after the test.
    [[noreturn]] void fail (const juce::String& message) { throw RenderError (message.toStdString()); }

    // Long options may be shortened to any unambiguous prefix, as with getopt_long.
    const OptionInfo& findLong (const juce::String& name)
    {
        // Set whenever the count below rises, so it is non-null when exactly one prefix matched.
        const OptionInfo* match = nullptr;
        int prefixMatches = 0;

        for (auto& info : optionTable)
        {
            // An exact name wins at once, whatever else it might be a prefix of. The comparison is
            // case-sensitive.
            if (name == info.longName)
                return info;
            if (juce::String (info.longName).startsWith (name))
            {
                match = &info;
                ++prefixMatches;
            }
        }

        // For example, "pre" matches only preset and is accepted, while "list-p" matches both
        // list-presets and list-parameters and is refused.
        if (prefixMatches == 1)
            return *match;
        if (prefixMatches > 1)
            fail ("option '--" + name + "' is ambiguous (try --help)");
        fail ("unrecognised option '--" + name + "' (try --help)");
    }

    const OptionInfo& findShort (juce::juce_wchar c)
    {
        // The test for 0 skips entries without a short form, so they can't be matched by
        // character.
        for (auto& info : optionTable)
            if (info.shortName != 0 && info.shortName == c)
                return info;
        fail ("unrecognised option '-" + juce::String::charToString (c) + "' (try --help)");
    }

    juce::String optionName (const OptionInfo& info) { return "--" + juce::String (info.longName); }

    // The whole text must be a finite number: "12abc" or "" are refused.
    double parseNumber (const juce::String& text, const OptionInfo& info)
    {
        const auto trimmed = text.trim();
        // This copy has to stay alive until the checks are done, because strtod leaves end
        // pointing into its buffer.
        const auto utf8 = trimmed.toStdString();
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so an old ERANGE
        // would otherwise reject a good number.
        errno = 0;
        const double value = std::strtod (utf8.c_str(), &end);

        // Each test catches a different case. Empty text leaves end on the terminator and would
        // pass as 0; "12abc" stops at 'a'; "1e999" overflows and sets ERANGE; "inf" and "nan" are
        // valid to strtod but not finite.
        if (utf8.empty() || end == nullptr || *end != '\0' || errno == ERANGE || ! std::isfinite (value))
            fail ("invalid value '" + text + "' for " + optionName (info) + ": expected a number");
        return value;
    }

    int parseWholeNumber (const juce::String& text, const OptionInfo& info)
    {
        const double value = parseNumber (text, info);
        // The check is on the value, not the spelling, so "512.0" and "5.12e2" both give 512. The
        // limit of 1.0e9 lies within a 32-bit int, which keeps the cast below well defined.
        if (value != std::floor (value) || std::abs (value) > 1.0e9)
            fail ("invalid value '" + text + "' for " + optionName (info) + ": expected a whole number");
        return static_cast<int> (value);
    }

    // Checks one value and stores it. Flags arrive with an empty value, which their cases ignore.
    // Repeating an option overwrites its earlier value, except for --set, which accumulates.
    void apply (RenderOptions& options, const OptionInfo& info, const juce::String& value)
    {
        switch (info.id)
        {
            case OptionId::output:
                if (value.isEmpty())
                    fail ("--output needs a file name");
                options.outputPath = value;
                break;

            case OptionId::preset:
                if (value.trim().isEmpty())
                    fail ("--preset needs a preset name or index");
                // Only the emptiness test trims; the text is stored as typed, and whether it is a
                // name or an index is left open.
                options.preset = value;
                break;

            case OptionId::set:
            {
                const int equals = value.indexOfChar ('=');
                // The split is at the first '='. "lateDecay=2.5" has it at index 9, giving
                // "lateDecay" and "2.5". An index of -1 means no '=' and 0 means nothing before
                // it; both are refused, as is a blank value.
                if (equals <= 0 || value.substring (equals + 1).trim().isEmpty())
                    fail ("invalid --set '" + value + "': expected ID=VALUE, for example lateDecay=2.5");
                // The value stays text because it may carry a unit, as in "20ms". Appending keeps
                // command-line order, so repeated ids are all retained.
                options.settings.emplace_back (value.substring (0, equals).trim(), value.substring (equals + 1).trim());
                break;
            }

            case OptionId::state:
                options.statePath = value;
                break;

            case OptionId::saveState:
                options.saveStatePath = value;
                break;

            case OptionId::block:
            {
                const int block = parseWholeNumber (value, info);
                if (block < 1 || block > maxBlockSize)
                    fail ("invalid block size " + value + ": expected 1 to " + juce::String (maxBlockSize) + " samples");
                options.blockSize = block;
                break;
            }

            case OptionId::rate:
            {
                const double rate = parseNumber (value, info);
                // Both limits are themselves allowed. NaN, which would slip through these
                // comparisons, has already been refused by parseNumber().
                if (rate < minSampleRate || rate > maxSampleRate)
                    fail ("invalid sample rate " + value + ": expected " + juce::String (minSampleRate, 0) + " to "
                          + juce::String (maxSampleRate, 0) + " Hz");
                options.sampleRate = rate;
                break;
            }

            case OptionId::tail:
            {
                if (value.trim().equalsIgnoreCase ("auto"))
                {
                    // Clearing the optional, rather than just leaving it, lets a later "--tail
                    // auto" cancel an earlier "--tail 3".
                    options.tailSeconds.reset();
                    break;
                }

                auto text = value.trim();
                // One trailing "s" or "S" is accepted as the unit. "2.5 s" becomes "2.5 ", and
                // parseNumber() trims the remaining space. "auto" has to be handled before this,
                // since it is not a number.
                if (text.endsWithIgnoreCase ("s"))
                    text = text.dropLastCharacters (1);

                const double seconds = parseNumber (text, info);
                if (seconds < 0.0 || seconds > maxTailSeconds)
                    fail ("invalid tail " + value + ": expected 'auto' or 0 to " + juce::String (maxTailSeconds, 0) + " seconds");
                options.tailSeconds = seconds;
                break;
            }

            case OptionId::report:
                // The comparison ignores case, so "drums.PNG" passes. An empty value fails here
                // too.
                if (! value.endsWithIgnoreCase (".png"))
                    fail ("invalid report file '" + value + "': the report is a PNG image, name it *.png");
                options.reportPath = value;
                break;

            case OptionId::octaveDecay:
                if (! value.endsWithIgnoreCase (".json"))
                    fail ("invalid decay file '" + value + "': the octave-band decay is written as JSON, name it *.json");
                options.octaveDecayPath = value;
                break;

            case OptionId::bits:
            {
                // SampleFormat::keep can't be chosen by a value; it remains only when --bits is
                // not given.
                const auto text = value.trim().toLowerCase();
                if (text == "16")
                    options.format = SampleFormat::int16;
                else if (text == "24")
                    options.format = SampleFormat::int24;
                else if (text == "32f" || text == "32")
                    options.format = SampleFormat::float32;
                else
                    fail ("invalid value '" + value + "' for --bits: expected 16, 24 or 32f");
                break;
            }

            case OptionId::quiet:
                options.quiet = true;
                break;
            case OptionId::help:
                // Only records the request. Parsing goes on, so a malformed argument after --help
                // still throws.
                options.showHelp = true;
                break;
            case OptionId::version:
                options.showVersion = true;
                break;
            case OptionId::listPresets:
                options.listPresets = true;
                break;
            case OptionId::listParameters:
                options.listParameters = true;
                break;
        }
    }
}

RenderOptions parseCommandLine (int argc, char* argv[])
{
    RenderOptions options;
    juce::StringArray positional;
    bool optionsEnded = false;

    // Starts at 1 because argv[0] is conventionally the program name. The index also moves inside
    // takeValue(), which consumes the argument after an option.
    for (int i = 1; i < argc; ++i)
    {
        const auto arg = juce::String::fromUTF8 (argv[i]);

        // Captures i by reference, so taking a value also stops the loop from reading it again as
        // an option. It must run only when the option has no attached value, or it would swallow
        // an unrelated argument.
        auto takeValue = [&] (const juce::String& shownAs) -> juce::String
        {
            if (i + 1 >= argc)
                fail ("option '" + shownAs + "' needs a value (try --help)");
            // The next argument is taken whatever it looks like: after "--tail", "-1" is read as
            // the value and then fails the range check instead of being looked up as an option.
            return juce::String::fromUTF8 (argv[++i]);
        };

        // Tested first so that everything after "--" is positional, even text starting with a
        // dash. A lone "-" is positional as well.
        if (optionsEnded || arg == "-" || ! arg.startsWithChar ('-'))
        {
            positional.add (arg);
        }
        else if (arg == "--")
        {
            optionsEnded = true;
        }
        else if (arg.startsWith ("--"))
        {
            const auto body = arg.substring (2);
            // Only the first '=' separates name from value, so "--set=lateDecay=2.5" gives the
            // name "set" and the value "lateDecay=2.5".
            const int equals = body.indexOfChar ('=');
            const auto name = equals >= 0 ? body.substring (0, equals) : body;
            const auto& info = findLong (name);

            // The test is on the position of '=', not on the text after it. "--preset=" therefore
            // passes an empty value, which apply() refuses, rather than taking the next argument.
            if (info.takesValue)
                apply (options, info, equals >= 0 ? body.substring (equals + 1) : takeValue ("--" + name));
            else if (equals >= 0)
                fail ("option '--" + juce::String (info.longName) + "' takes no value");
            else
                apply (options, info, {});
        }
        else
        {
            // A cluster of short flags ("-qh"); an option with a value takes the rest or the next argument.
            for (int c = 1; c < arg.length(); ++c)
            {
                const auto& info = findShort (arg[c]);
                if (! info.takesValue)
                {
                    apply (options, info, {});
                    continue;
                }

                // In "-qp19", q is applied as a flag and p then takes "19". An '=' is not stripped
                // here, so "-p=19" yields the value "=19".
                const auto rest = arg.substring (c + 1);
                apply (options, info, rest.isNotEmpty() ? rest : takeValue ("-" + juce::String::charToString (arg[c])));
                // The rest of the cluster was the value, or there was none, so no characters are
                // left to read as flags.
                break;
            }
        }
    }

    if (positional.size() > 2)
        fail ("too many arguments: '" + positional[2] + "' (expected INPUT and OUTPUT)");

    // Checked after the loop because --output may stand before or after the positional arguments.
    if (positional.size() == 2 && options.outputPath.isNotEmpty())
        fail ("two outputs given: '" + positional[1] + "' and --output '" + options.outputPath + "'");

    // With no positional arguments, juce::StringArray returns an empty string for index 0, which
    // is the value that selects the demo.
    options.inputPath = positional[0];
    if (positional.size() == 2)
        options.outputPath = positional[1];
    return options;
}

juce::String helpText()
{
    // The text is written by hand, so it has to be kept in step with the code: the option names
    // with optionTable, and the 512, 48000 and velmora-demo.wav with the defaults in the header.
    // It begins right after the opening parenthesis so that the output has no blank first line.
    return R"(Usage: velmora-render [OPTION]... [INPUT [OUTPUT]]
Render an audio file through the Velmora reverb, exactly as a plug-in host would.

INPUT is a WAV, AIFF or FLAC file, mono or stereo; OUTPUT is always stereo, in the
format its extension names (.wav, .aif/.aiff, .flac), at the input's sample rate
and bit depth unless --bits says otherwise. Without OUTPUT the result is written
next to INPUT as NAME-velmora.EXT. Without INPUT a built-in demo (plucks, a snare,
a sung vowel) is rendered to velmora-demo.wav in the current directory, or to
the file --output names.

Options:
  -o, --output FILE         the output file, as an alternative to OUTPUT; the
                            only way to name the demo's output
  -p, --preset NAME|INDEX   start from a factory preset, by name (any case) or
                            index; see --list-presets
  -s, --set ID=VALUE        set one parameter in its own unit, optionally with
                            the unit ("lateDecay=2.5", "latePredelay=20ms");
                            repeatable; values are snapped to the parameter's
                            step and clamped to its range; see --list-parameters
      --state FILE          load a saved plug-in state block
      --save-state FILE     write the state used for the render
  -b, --block N             host block size in samples (default 512)
  -r, --rate HZ             sample rate of the generated demo (default 48000)
  -t, --tail auto|SECONDS   silence rendered after the input so the reverb can
                            ring out; auto (default) uses the tail length the
                            plug-in reports for the chosen setting
      --report FILE.png     draw input and output waveforms and the decay curve
                            of the tail, with its measured RT60, into a PNG
      --octave-decay FILE.json
                            measure the tail's RT60 (T30) broadband and in the
                            octave bands 125 Hz to 8 kHz, print it and write it
                            with the energy decay curves as JSON
      --bits 16|24|32f      output sample format (default: as the input; the
                            demo is written at 24 bits)
  -q, --quiet               print nothing but errors, show no progress bar
      --list-presets        print the factory presets and exit
      --list-parameters     print the parameter ids, ranges and units and exit
  -h, --help                print this help and exit
  -V, --version             print the version and exit

Settings are applied in this order: --state, then --preset, then each --set.

Examples:
  velmora-render
      render the demo to velmora-demo.wav with the default preset
  velmora-render -o large.wav --preset "Large Room" --tail 3
      render the demo with another preset to large.wav
  velmora-render in.wav out.wav --preset "Large Room"
  velmora-render vocal.flac wet.flac -p 19 --set lateDecay=2.2 --set dryLevel=70
  velmora-render drums.aif out.wav --tail 3 --bits 24 --report drums.png
  velmora-render --preset Shimmer --save-state shimmer.state --report demo.png
  velmora-render in.wav out.wav --state shimmer.state

Exit status: 0 on success, 2 on any error (nothing is written then).
)";
}
}
