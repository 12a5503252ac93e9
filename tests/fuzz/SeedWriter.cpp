// Writes the seed corpora of the state and audio-path fuzz targets:
//   velmora_fuzz_seeds tests/fuzz/corpus
// State seeds are blocks the plug-in really saves (presets, A/B stores, editor
// sizes, automated values) and broken variants of them; audio-path seeds are
// short scripts that reach each operation. Regression inputs found by the
// fuzzer sit beside the seeds and are left alone (their names start "crash-",
// "leak-", "timeout-" or "oom-").
#include "AudioPathScript.h"
#include "PluginProcessor.h"
#include "StateBlock.h"
#include "StateIds.h"

#include <string>

namespace
{
using testsupport::stateBlock;
// Uses the call a host makes to save a session, so the seeds start from the plug-in's own format
// and not a hand-written copy of it.
juce::MemoryBlock savedState (ReverbAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Strips the eight header bytes and the one terminator byte, nine in all, leaving the XML text for
// stateBlock to wrap again. The block must hold at least nine bytes, or the unsigned length wraps
// round.
std::string textOf (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

// A ValueTree is a handle to shared data, so setting properties on the returned child changes the
// processor's own tree. The null undo manager keeps the change out of any undo history.
void setEditorSize (ReverbAudioProcessor& p, int width, int height)
{
    p.getApplicationTree()
        .getOrCreateChildWithName (StateIds::editor, nullptr)
        .setProperty (StateIds::width, width, nullptr)
        .setProperty (StateIds::height, height, nullptr);
}

// One folder of seeds. Names must differ within a corpus: a repeated name replaces the earlier
// file but is still counted.
class Corpus
{
public:
    explicit Corpus (juce::File dir)
        : folder (dir)
    {
        // Old seeds go first, so a seed that was renamed or dropped from the code does not linger.
        // The pattern spares every file without the "seed-" prefix.
        folder.createDirectory();
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "seed-*"))
            f.deleteFile();
    }

    void add (const juce::String& name, const void* data, size_t size)
    {
        folder.getChildFile ("seed-" + name).replaceWithData (data, size);
        ++count;
    }
    void add (const juce::String& name, const juce::MemoryBlock& block) { add (name, block.getData(), block.getSize()); }
    void add (const juce::String& name, const std::vector<uint8_t>& bytes) { add (name, bytes.data(), bytes.size()); }

    int count = 0;

private:
    juce::File folder;
};

void writeStateSeeds (Corpus& corpus)
{
    {
        ReverbAudioProcessor fresh;
        corpus.add ("default", savedState (fresh));
    }

    for (int preset : { 1, 12, 19, 29, 34 })
    {
        // A new processor for each preset keeps settings from the previous one out of the saved
        // block.
        ReverbAudioProcessor p;
        p.getPresetManager().loadPreset (preset);
        corpus.add ("preset-" + juce::String (preset), savedState (p));
    }

    // Live and stored settings apart, label B, and a stored editor size.
    ReverbAudioProcessor ab;
    ab.getPresetManager().loadPreset (29);
    ab.getABStateManager().switchState();
    ab.getPresetManager().loadPreset (31);
    setEditorSize (ab, 900, 700);
    // Kept beyond its own seed: the broken variants below are cut or altered from this block.
    const auto abBlock = savedState (ab);
    corpus.add ("ab-store-editor-900x700", abBlock);

    for (auto [w, h] : { std::pair { 800, 600 }, std::pair { 4096, 4096 } })
    {
        ReverbAudioProcessor p;
        setEditorSize (p, w, h);
        corpus.add ("editor-" + juce::String (w) + "x" + juce::String (h), savedState (p));
    }

    // Every parameter at either end, as automation leaves them.
    for (float end : { 0.0f, 1.0f })
    {
        // The values are normalised, so 0 and 1 are the ends of every parameter's range whatever
        // its unit.
        ReverbAudioProcessor p;
        for (auto* id : ParameterIds::all)
            p.getParameterState().getParameter (id)->setValueNotifyingHost (end);
        corpus.add (end == 0.0f ? "all-minimum" : "all-maximum", savedState (p));
    }

    // Broken: cut short, wrong header, wrong lengths, bad values and shapes.
    const auto text = textOf (abBlock);
    corpus.add ("cut-in-half", abBlock.getData(), abBlock.getSize() / 2);
    // Two bytes go: the terminator and the last character of the text.
    corpus.add ("cut-before-terminator", abBlock.getData(), abBlock.getSize() - 2);
    // Six bytes end inside the eight-byte header.
    corpus.add ("cut-in-header", abBlock.getData(), 6);
    corpus.add ("length-too-long", stateBlock (text, (juce::uint32) (int) text.size() + 1000));
    corpus.add ("length-zero", stateBlock (text, (juce::uint32) 0));
    // As an unsigned 32-bit number -5 becomes 4294967291; a reader that takes the field as signed
    // sees -5 again.
    corpus.add ("length-negative", stateBlock (text, (juce::uint32) -5));
    // The zero byte needs the count-and-character constructor, since a "\0" literal would convert
    // to an empty string.
    corpus.add ("inner-zero-byte", stateBlock (text.substr (0, text.size() / 3) + std::string (1, '\0') + text.substr (text.size() / 3)));
    {
        // A copy, because later seeds need the good block; only the fourth header byte changes.
        auto magic = abBlock;
        static_cast<char*> (magic.getData())[3] = '?';
        corpus.add ("wrong-magic", magic);
    }
    // The text is 63 bytes long and the header claims 90, so both the markup and the length are
    // wrong.
    corpus.add ("closing-tag-cut", stateBlock ("<pluginState><parameters><PARAM id=\"dryLevel\" value=\"1\"/></para", (juce::uint32) 90));
    corpus.add ("mismatched-tags", stateBlock ("<pluginState><parameters><PARAM id=\"dryLevel\" value=\"5\"/></application></pluginState>"));
    // Covers non-finite numbers, one too large for a float, a missing value, a missing id and a
    // preset number of 99999.
    corpus.add ("values-not-numbers",
                stateBlock ("<pluginState><parameters><PARAM id=\"lateDecay\" value=\"nan\"/><PARAM id=\"latePredelay\" value=\"1e300\"/>"
                            "<PARAM id=\"lateRoomSize\" value=\"-inf\"/><PARAM id=\"dryLevel\"/><PARAM value=\"3\"/>"
                            "<preset selected=\"99999\"/></parameters></pluginState>"));
    // Two trees disagree on dryLevel and a third is empty; "Parameters" differs from them only in
    // case, which XML treats as another name. The root name, the A/B label and the editor size are
    // odd as well.
    corpus.add ("three-parameter-trees",
                stateBlock ("<s><parameters><PARAM id=\"dryLevel\" value=\"10\"/></parameters><parameters><PARAM id=\"dryLevel\" value=\"20\"/>"
                            "</parameters><parameters/><Parameters/><application><processorABState currentState=\"Q\"/>"
                            "<editor width=\"-1\" height=\"1e9\"/></application></s>"));
    {
        // Every tag is closed, so the depth, 81 levels with the root, is the only thing unusual
        // about this text.
        std::string deep = "<pluginState>";
        for (int i = 0; i < 80; ++i)
            deep += "<a>";
        for (int i = 0; i < 80; ++i)
            deep += "</a>";
        corpus.add ("nested-too-deep", stateBlock (deep + "</pluginState>"));
    }
    {
        // The names run from a0 to a69 without repeats, because a duplicate attribute would make
        // the XML malformed for a different reason.
        std::string many = "<pluginState><application";
        for (int i = 0; i < 70; ++i)
            many += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
        corpus.add ("too-many-attributes", stateBlock (many + "/></pluginState>"));
    }
    corpus.add ("not-xml", stateBlock ("\x01\x02 definitely < not & xml"));
    {
        // Bytes that are not UTF-8 but decode to markup: 0xbc '<', 0xbe '>', 0xc0 0xbc '<'.
        std::string hidden = "<pluginState>";
        // The literal is split after \xbc because a hex escape takes every hex digit that follows,
        // and the "a" would become part of it. These tags are never closed, so text decoded this
        // way nests 100 deep.
        for (int i = 0; i < 100; ++i)
            hidden += "\xbc"
                      "a\xbe";
        corpus.add ("markup-in-stray-bytes", stateBlock (hidden + "</pluginState>"));
        corpus.add ("markup-in-overlong-bytes", stateBlock ("<pluginState><parameters>\xc0\xbcPARAM id=\"dryLevel\" value=\"3\"/></parameters></pluginState>"));
    }
}

// Each Writer call appends bytes and returns the writer, so a chain reads in the order the target
// will run it.
void writeAudioPathSeeds (Corpus& corpus)
{
    using namespace fuzz::script;

    {
        Writer w;
        // 8192 is the largest size the target's modulo 8193 leaves unchanged; the empty and
        // one-sample blocks are the other extreme.
        w.block (512, noise, 1).block (0, silence).block (1, square, 3).block (8192, noise, 2).block (17, silence);
        corpus.add ("block-sizes", w.bytes);
    }
    {
        Writer w;
        // The rate is stored as a 16-bit code in steps of about 11.6 Hz, so it is only
        // approximated: 44100 becomes code 3113, which reads back as about 44101. The 1300-sample
        // block is larger than the 512 just prepared.
        for (double hz : { 8000.0, 44100.0, 96000.0, 192000.0, 768000.0 })
            w.prepareAt (hz, 512).block (1300, noise, 7).block (512, silence);
        corpus.add ("rates", w.bytes);
    }
    {
        Writer w;
        // Mono, then stereo. The layout step prepares again by itself, but the bare release does
        // not, hence the explicit prepare before the last block. Operand 12 picks 1.0 from the
        // special values, giving +1 on the left and -1 on the right.
        w.op (layout).u8 (0).block (512, noise, 3).op (layout).u8 (1).block (512, square, 40).op (release).prepareAt (48000.0, 64).block (64, dc, 12);
        corpus.add ("layouts", w.bytes);
    }
    {
        Writer w;
        // Sixteen values over fourteen indices: the last two, 0.5 and 2.0, wrap round to indices 0
        // and 1. Processing a block after each one lets it reach the audio before the next is set.
        for (uint8_t special = 0; special < specialCount; ++special)
            w.setSpecial ((uint8_t) (special % 14), special).block (256, noise, special);
        corpus.add ("special-parameter-values", w.bytes);
    }
    {
        // Room sizes and predelay at their ends while audio runs, in both units.
        Writer w;
        // The middle value is set after both blocks, so it is first heard in the next index's
        // noise block, together with that index's extreme.
        for (uint8_t index : { 6, 9, 10, 11 })
            w.setPlain (index, 1.0e9f).block (700, noise, index).setPlain (index, -1.0e9f).block (300, square, 5).setNormalised (index, 0.5f);
        corpus.add ("sizes-and-predelay", w.bytes);
    }
    {
        Writer w;
        // The constant levels are table entries 0, 4 and 8: NaN, 1e30 (the limit for finite
        // samples) and the smallest subnormal. The noise afterwards is finite input arriving once
        // those have passed through.
        w.block (1024, specials).block (512, dc, 0).block (512, dc, 4).block (512, dc, 8).block (4096, noise, 9);
        w.op (process).u16 (64).u8 (raw).rawFloat (1.0e-41f).rawFloat (-3.0f).rawFloat (1.0e38f);
        corpus.add ("special-samples", w.bytes);
    }
    {
        Writer w;
        // The second preset load and switch follow each other with no block between them, unlike
        // the first pair.
        w.op (loadPreset).u8 (29).block (512, noise, 4).op (switchAB).block (512, noise, 5).op (loadPreset).u8 (1).op (switchAB).block (2048, silence);
        corpus.add ("presets-and-ab", w.bytes);
    }
}
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s CORPUS-ROOT\n", argv[0]);
        return 1;
    }

    // Must come before any processor is built, as its parameter state and presets need the message
    // manager.
    fuzz::initialiseFramework();
    // A relative argument is resolved against the working directory; an absolute path is used as
    // it is.
    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    Corpus state (root.getChildFile ("state"));
    writeStateSeeds (state);
    Corpus audio (root.getChildFile ("audio_path"));
    writeAudioPathSeeds (audio);

    std::printf ("%d state seeds, %d audio-path seeds in %s\n", state.count, audio.count, root.getFullPathName().toRawUTF8());
    return 0;
}
