/*
 * Exercises the saving and restoring of the processor's whole state: the live setting, the stored
 * A/B setting, the A/B label, the editor size and the undo history. The round-trip and layout
 * tests bring a processor into a known state, save it, and look at the block or load it into a
 * second instance. The others go the opposite way, feeding hand-written XML through restore() and
 * reading the result back through the parameters, the preset manager and the A/B manager. Since
 * the stored setting has no effect until it is live, several tests call switchState() to inspect
 * it. The plain TEST cases check the text checks in SavedState directly, without a processor.
 */
#include "StateFixture.h"

#include "SavedState.h"
#include "StateBlock.h"

#include <cmath>
#include <cstring>

namespace
{
using testsupport::stateBlock;

// GoogleTest builds a new fixture for each test, so every test starts from its own processor at
// preset 0 with label A.
class StateTest : public ProcessorFixture
{
protected:
    // A distinctive live setting, a different A/B store, label "B" and an
    // editor size, with one step in the undo history.
    void makeDistinctive (ReverbAudioProcessor& p)
    {
        // The order matters: switchState() moves preset 12 into the store, and the later load of
        // 30 replaces the live setting alone. The result is live 30, stored 12, label B, three
        // values that cannot be mistaken for a fresh processor's.
        p.getPresetManager().loadPreset (12);
        p.getABStateManager().switchState(); // live: preset 0, stored: preset 12, label B
        p.getPresetManager().loadPreset (30);
        p.getApplicationTree()
            .getOrCreateChildWithName (StateIds::editor, nullptr)
            .setProperty (StateIds::width, 900, nullptr)
            .setProperty (StateIds::height, 700, nullptr);
    }

    // Builds one setting element holding a single parameter and the preset record. Values are
    // passed as text so that a test controls the exact characters. RootTagPlaysNoPart relies on
    // the default selection of "5".
    juce::String paramsXml (const char* dryLevel, const char* selected = "5")
    {
        return juce::String ("<parameters><PARAM id=\"dryLevel\" value=\"") + dryLevel
               + "\"/><preset selected=\"" + selected + "\"/></parameters>";
    }
};

TEST_F (StateTest, RoundTripIntoAFreshInstance)
{
    makeDistinctive (processor);
    // The edits go on top of preset 30, so the block must carry values that differ from the
    // preset's own, while the selection still reads 30 after the restore.
    changeAsGesture (ParameterIds::dryLevel, 42.0f);
    changeAsGesture (ParameterIds::latePredelay, 123.4f);
    const auto block = saved();

    ReverbAudioProcessor fresh;
    fresh.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (valuesOf (fresh), values());
    EXPECT_EQ (fresh.getPresetManager().getSelectedPreset(), 30);
    EXPECT_EQ (fresh.getABStateManager().getCurrentState().toString(), "B");
    // The source had undo steps, but history is not part of the state, and the restore itself must
    // not leave a step that would undo it.
    EXPECT_FALSE (fresh.getUndoManager().canUndo());

    const auto editor = fresh.getApplicationTree().getChildWithName (StateIds::editor);
    EXPECT_EQ ((int) editor[StateIds::width], 900);
    EXPECT_EQ ((int) editor[StateIds::height], 700);

    // The stored setting comes back too: switching makes it live.
    fresh.getABStateManager().switchState();
    // The source is switched as well, so that values() now reads its stored setting and the two
    // sides stay comparable.
    processor.getABStateManager().switchState();
    EXPECT_EQ (valuesOf (fresh), values());
    EXPECT_EQ (fresh.getPresetManager().getSelectedPreset(), 12);
    EXPECT_EQ (fresh.getABStateManager().getCurrentState().toString(), "A");

    // And saving the restored instance gives the same block again.
    fresh.getABStateManager().switchState();
    // Both go back to label B first; otherwise live and stored settings would have traded places
    // since the block was taken.
    processor.getABStateManager().switchState();
    EXPECT_EQ (saved (fresh), saved());
}

TEST_F (StateTest, BlockLayoutIsTheFrameworkXmlWrapper)
{
    makeDistinctive (processor);
    const auto block = saved();
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    // Nine bytes are the fixed cost: four of magic, four of length and one closing zero. This has
    // to be an ASSERT, because the unsigned size - 9 below would wrap around on a shorter block.
    ASSERT_GT (block.getSize(), 9u);

    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // The length is stored low byte first, whatever the machine's byte order: bytes 34 12 00 00
    // (hex) give 0x1234, or 4660. It counts the text alone, without the header or the closing
    // zero.
    const auto length = (size_t) bytes[4] | (size_t) bytes[5] << 8 | (size_t) bytes[6] << 16 | (size_t) bytes[7] << 24;
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const std::string text (reinterpret_cast<const char*> (bytes) + 8, length);
    EXPECT_EQ (text.find ('\0'), std::string::npos);
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.find ('\r'), std::string::npos);
    // The framework's single-line form keeps one blank after the declaration.
    EXPECT_EQ (text.rfind ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <pluginState><parameters><PARAM ", 0), 0u)
        << text;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    ASSERT_NE (xml, nullptr);
    juce::StringArray tags;
    for (auto* child : xml->getChildIterator())
        tags.add (child->getTagName());
    // The order carries meaning, since both settings share one tag: the live one comes first, the
    // A/B store second.
    EXPECT_EQ (tags.joinIntoString (","), "parameters,parameters,application");

    // Fourteen parameters and the record in each setting; label and size in the application tree.
    for (auto* setting : { xml->getChildElement (0), xml->getChildElement (1) })
    {
        EXPECT_EQ (setting->getNumChildElements(), 15);
        for (auto* id : ParameterIds::all)
            EXPECT_NE (setting->getChildByAttribute ("id", id), nullptr) << id;
        EXPECT_NE (setting->getChildByName ("preset"), nullptr);
    }
    // These follow from makeDistinctive: preset 30 was loaded last and is live, preset 12 was
    // switched into the store.
    EXPECT_EQ (xml->getChildElement (0)->getChildByName ("preset")->getStringAttribute ("selected"), "30");
    EXPECT_EQ (xml->getChildElement (1)->getChildByName ("preset")->getStringAttribute ("selected"), "12");
    const auto* application = xml->getChildElement (2);
    EXPECT_EQ (application->getChildByName ("processorABState")->getStringAttribute ("currentState"), "B");
    EXPECT_EQ (application->getChildByName ("editor")->getStringAttribute ("width"), "900");
}

TEST_F (StateTest, SavingChangesNothing)
{
    makeDistinctive (processor);
    changeAsGesture (ParameterIds::lateSpin, 3.3f);
    // A ValueTree is a handle to shared data, so a deep copy is needed here. A plain assignment
    // would follow any change and the comparison below would hold trivially.
    const auto application = processor.getApplicationTree().createCopy();
    const auto stored = ab().getOtherState().createCopy();

    const auto first = saved();
    EXPECT_EQ (saved(), first);
    EXPECT_TRUE (undoManager().canUndo());
    EXPECT_TRUE (processor.getApplicationTree().isEquivalentTo (application));
    // A ValueTree node can have just one parent. If saving added the real application tree to the
    // saved root, instead of a copy, it would still have a parent here.
    EXPECT_FALSE (processor.getApplicationTree().getParent().isValid());
    EXPECT_TRUE (ab().getOtherState().isEquivalentTo (stored));
}

TEST_F (StateTest, FirstParametersIsLiveLastIsTheStore)
{
    // Three settings where two are expected: 11 must become live and 33 the store, while 22 must
    // turn up in neither.
    restore (blockFromXml ("<pluginState>" + paramsXml ("11", "1") + paramsXml ("22", "2") + paramsXml ("33", "3")
                           + "</pluginState>"));

    EXPECT_EQ (valueOf (ParameterIds::dryLevel), 11.0f);
    EXPECT_EQ (presets().getSelectedPreset(), 1);
    // Entries the block lacks keep their values (preset 0 here).
    EXPECT_EQ (valueOf (ParameterIds::lateDecay), juce::String ("0.6").getFloatValue());
    // The block has no application element, so the label stays at the fresh processor's A.
    EXPECT_EQ (ab().getCurrentState().toString(), "A");

    ab().switchState();
    EXPECT_EQ (valueOf (ParameterIds::dryLevel), 33.0f);
    EXPECT_EQ (presets().getSelectedPreset(), 3);
}

TEST_F (StateTest, RootTagPlaysNoPart)
{
    // The default selection "5" of paramsXml is what the preset check below expects.
    restore (blockFromXml ("<somethingElse>" + paramsXml ("44")
                           + "<application><processorABState currentState=\"B\"/></application></somethingElse>"));

    EXPECT_EQ (valueOf (ParameterIds::dryLevel), 44.0f);
    EXPECT_EQ (presets().getSelectedPreset(), 5);
    EXPECT_EQ (ab().getCurrentState().toString(), "B");
}

TEST_F (StateTest, ApplicationOnlyLeavesParametersAndHistory)
{
    changeAsGesture (ParameterIds::dryLevel, 61.0f);
    const auto before = values();
    // Deliberately a handle and not a copy: the last check compares identity, so it fails even if
    // the store is replaced by a tree with equal content.
    const auto storedBefore = ab().getOtherState();

    // With no parameters element, the restore must leave the live setting, the store and the undo
    // history alone. The unknown element at the end must be skipped without spoiling the rest.
    restore (blockFromXml ("<pluginState><application><processorABState currentState=\"B\"/>"
                           "<editor width=\"850\" height=\"650\"/></application><other/></pluginState>"));

    EXPECT_EQ (values(), before);
    EXPECT_TRUE (undoManager().canUndo());
    EXPECT_EQ (ab().getCurrentState().toString(), "B");
    EXPECT_EQ ((int) editorSizeTree()[StateIds::width], 850);
    EXPECT_EQ ((int) editorSizeTree()[StateIds::height], 650);
    EXPECT_EQ (ab().getOtherState(), storedBefore); // the same tree object, untouched
}

// Tags are compared exactly: other spellings are other tags, ignored.
TEST_F (StateTest, TagsDifferingInCaseAreIgnored)
{
    // Gives the test something to lose: a value other than the 12 and 13 in the block, and an undo
    // step that restoring a setting would clear.
    changeAsGesture (ParameterIds::dryLevel, 61.0f);
    const auto before = saved();

    restore (blockFromXml ("<pluginState><Parameters><PARAM id=\"dryLevel\" value=\"12\"/></Parameters>"
                           "<PARAMETERS><PARAM id=\"dryLevel\" value=\"13\"/></PARAMETERS>"
                           "<Application><processorABState currentState=\"B\"/></Application></pluginState>"));

    EXPECT_EQ (saved(), before);
    EXPECT_EQ (valueOf (ParameterIds::dryLevel), 61.0f);
    EXPECT_EQ (ab().getCurrentState().toString(), "A");
    EXPECT_TRUE (undoManager().canUndo());
    // The trees must also keep their own type names; a tree taken over from the block would bring
    // the other spelling with it and change the next save.
    EXPECT_EQ (parameterState().state.getType().toString(), "parameters");
    EXPECT_EQ (processor.getApplicationTree().getType().toString(), "application");
}

TEST_F (StateTest, RestoringParametersEmptiesTheHistory)
{
    changeAsGesture (ParameterIds::dryLevel, 61.0f);
    // The gesture above left a step to undo. A parameters element in the block clears it, in
    // contrast to a block with an application element alone.
    restore (blockFromXml ("<pluginState>" + paramsXml ("70") + "</pluginState>"));
    EXPECT_FALSE (undoManager().canUndo());
    EXPECT_EQ (valueOf (ParameterIds::dryLevel), 70.0f);
}

// Wraps the bytes as they are, with neither magic nor length in front.
juce::MemoryBlock bytesOf (const std::string& s) { return { s.data(), s.size() }; }

TEST_F (StateTest, MalformedBlocksAreIgnored)
{
    const std::string xml = "<pluginState><parameters><PARAM id=\"dryLevel\" value=\"12\"/></parameters>"
                            "<application><processorABState currentState=\"A\"/></application></pluginState>";
    // The true length of the text. Most rows pass it on so that a block is wrong in one respect
    // only.
    const auto n = (juce::uint32) xml.size();
    const auto good = stateBlock (xml, n);
    // Keeps the text up to the marker plus a few characters of it, with a length that matches the
    // cut. The header is therefore consistent and only the XML is broken: for "</parameters>", 5
    // leaves "</par" and 13 keeps the whole tag.
    const auto cutAt = [&] (const std::string& marker, size_t extra)
    {
        const auto text = xml.substr (0, xml.find (marker) + extra);
        return stateBlock (text, (juce::uint32) text.size());
    };

    // A parser that calls itself once per level would run out of stack on this, so the text has to
    // be refused before it gets that far.
    std::string deep = "<pluginState>";
    for (int i = 0; i < 1000000; ++i)
        deep += "<a>";

    std::string tooDeepButClosed = "<pluginState>", tail = "</pluginState>";
    // Runs maxNestingDepth times. Together with the root, the innermost element is already one
    // level over the limit, and the good text placed inside it goes deeper still. Everything is
    // closed properly, so depth is the sole reason to refuse it.
    for (size_t i = 1; i < SavedState::maxNestingDepth + 1; ++i)
    {
        tooDeepButClosed += "<a>";
        tail = "</a>" + tail;
    }
    tooDeepButClosed += xml + tail;

    // Markup the framework's decoder reads from bytes that are not UTF-8: a
    // stray 0xbc reads as '<', 0xbe as '>', the overlong 0xc0 0xbc as '<'.
    std::string hiddenDeep = "<pluginState>";
    // The literal is split because a hex escape takes in every hex digit that follows: "\xbca"
    // would be read as one escape, not as 0xbc and the letter a.
    for (int i = 0; i < 300000; ++i)
        hiddenDeep += "\xbc"
                      "a\xbe";
    hiddenDeep += "</pluginState>";
    // Works on a copy and changes the first occurrence, leaving the good text intact for the other
    // rows.
    const auto replaced = [&] (const std::string& what, const std::string& with)
    {
        auto text = xml;
        return text.replace (text.find (what), what.size(), with);
    };
    const auto overlong = replaced ("<PARAM", "\xc0\xbcPARAM");
    const auto strayByte = replaced ("\"12\"", "\"1\xff\"");

    // The first "/>" ends the PARAM entry, so it gets 10000 attributes besides its id and value.
    // Their names all differ, which leaves the count as the fault, not repetition.
    std::string manyAttributes = xml;
    std::string extra;
    for (int i = 0; i < 10000; ++i)
        extra += " a" + std::to_string (i) + "=\"1\"";
    manyAttributes.insert (manyAttributes.find ("/>"), extra);

    struct Row
    {
        const char* name;
        juce::MemoryBlock block;
    };
    // The lengths 0x80000000 | n and 0xffffffff turn negative when read as a signed integer. The
    // misspelt closing tag has as many letters as the right one, so n still fits. The garbage row
    // states its size of 6, because its third byte is zero and would end a plain C string.
    const Row rows[] = {
        { "empty", {} },
        { "eight bytes", stateBlock ("", n, false) },
        { "header and zero byte, no text", stateBlock ("", 0) },
        { "wrong magic", stateBlock (xml, n, true, "VC3!") },
        { "magic in the other byte order", stateBlock (xml, n, true, "!2CV") },
        { "zero length", stateBlock (xml, 0) },
        { "length with the top bit set", stateBlock (xml, 0x80000000u | n) },
        { "length -1", stateBlock (xml, 0xffffffffu) },
        { "cut in half", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
        { "cut inside the first closing tag", cutAt ("</parameters>", 5) },
        { "cut right after the first closing tag", cutAt ("</parameters>", 13) },
        { "cut inside the last closing tag", cutAt ("</pluginState>", 2) },
        { "length shorter than the text", stateBlock (xml, n - 20) },
        { "not XML", stateBlock ("hello world", 11) },
        { "binary garbage", stateBlock (std::string ("\xff\xfe\x00\x01\x80\xc3", 6), 6) },
        { "unclosed root", stateBlock ("<pluginState>", 13) },
        { "mismatched closing tag", stateBlock (juce::String (xml).replace ("</parameters>", "</paramaters>").toStdString(), n) },
        { "nested a million deep", stateBlock (deep, (juce::uint32) deep.size()) },
        { "nested too deep, closed", stateBlock (tooDeepButClosed, (juce::uint32) tooDeepButClosed.size()) },
        { "thousands of attributes on one entry",
          stateBlock (manyAttributes, (juce::uint32) manyAttributes.size()) },
        { "plain text, no header", bytesOf (xml) },
        { "nested deep in stray bytes", stateBlock (hiddenDeep, (juce::uint32) hiddenDeep.size()) },
        { "an entry opened by an overlong '<'", stateBlock (overlong, (juce::uint32) overlong.size()) },
        { "a byte that is not UTF-8 in a value", stateBlock (strayByte, (juce::uint32) strayByte.size()) },
    };

    makeDistinctive (processor);

    for (const auto& row : rows)
    {
        // Two different values make sure each row records a real change, even though the row
        // before left the parameter at 67. The reference block is then taken anew for this row.
        changeAsGesture (ParameterIds::lateWander, 66.0f);
        changeAsGesture (ParameterIds::lateWander, 67.0f);
        const auto before = saved();

        restore (row.block);
        EXPECT_EQ (saved(), before) << row.name;
        EXPECT_TRUE (undoManager().canUndo()) << row.name;
    }

    const auto before = saved();
    // A positive size with no data behind it: the size alone must not lead to a read.
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (saved(), before) << "null data";

    // The control: the same bytes, well formed, are restored.
    restore (good);
    EXPECT_EQ (valueOf (ParameterIds::dryLevel), 12.0f);
}

// A text and whether a check accepts it.
struct TextRow
{
    const char* name;
    // Refers to the characters without owning them, which is fine for the string literals used
    // here as they live as long as the program.
    std::string_view text;
    bool expected;
};

TEST (SavedStateNesting, ClosedAndShallowEnough)
{
    // The limit is 4 and the root counts as level one. Brackets in quotes, comments and CDATA are
    // not markup, and checking ends where the root closes, so trailing text is accepted. A
    // processing instruction is accepted ahead of the root but refused inside it.
    const TextRow rows[] = {
        { "our layout", "<?xml version=\"1.0\"?> <s><p><P id=\"a\" value=\"1\"/></p><a><e w=\"1\"/></a></s>", true },
        { "self-closing root", "<s/>", true },
        { "blank before the close bracket", "<s><p></p ></s >", true },
        { "comment, CDATA and doctype", "<!DOCTYPE s><s><!-- <x> --><![CDATA[<y>]]><t/></s>", true },
        { "brackets inside quoted attributes", "<s a=\"/>\" b='<x>'><t c=\">\"/></s>", true },
        { "anything after the root", "<s></s><unclosed>", true },
        { "exactly four deep", "<a><b><c><d/></c></b></a>", true },
        { "five deep", "<a><b><c><d><e></e></d></c></b></a>", false },
        { "empty", "", false },
        { "text only", "hello", false },
        { "unclosed", "<s><p></p>", false },
        { "closed by another name", "<s><p></q></s>", false },
        { "cut in a closing tag", "<s><p></p></s", false },
        { "cut in a start tag", "<s><p a=\"1\"", false },
        { "cut in a quote", "<s a=\"1/>", false },
        { "unterminated comment", "<s><!-- </s>", false },
        { "stray closing tag", "</s>", false },
        { "missing tag name", "<s>< /></s>", false },
        { "instruction inside the root", "<s><p/><?x y?> text</s>", false },
        { "instruction before a child", "<s><?x y?><p/></s>", false },
    };

    for (const auto& row : rows)
        EXPECT_EQ (SavedState::isWellNested (row.text, 4), row.expected) << row.name;
}

TEST (SavedStateText, Utf8)
{
    // An overlong form spends more bytes than a character needs: 0xc0 0xbc and 0xe0 0x80 0xbc both
    // carry 0x3c, which is '<'. The upper bound is tested from both sides: f4 8f bf bf is
    // U+10FFFF, f4 90 80 80 would be 0x110000. The surrogate row encodes U+D800.
    const TextRow rows[] = {
        { "ASCII", "<s a=\"1\"/>", true },
        { "two, three and four bytes", "\xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e", true },
        { "the largest code point", "\xf4\x8f\xbf\xbf", true },
        { "stray continuation byte", "<s\xbc/>", false },
        { "overlong '<'", "\xc0\xbc", false },
        { "overlong in three bytes", "\xe0\x80\xbc", false },
        { "cut at the end", "<s/>\xe2\x82", false },
        { "lead byte without continuation", "\xc3<s/>", false },
        { "surrogate", "\xed\xa0\x80", false },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", false },
        { "no UTF-8 lead byte", "\xf8\x88\x80\x80\x80", false },
    };

    for (const auto& row : rows)
        EXPECT_EQ (SavedState::isValidUtf8 (row.text), row.expected) << row.name;
}

TEST (SavedStateNesting, AttributesPerElement)
{
    const TextRow rows[] = {
        { "two", "<s a=\"1\" b=\"2\"/>", true },
        { "three", "<s a=\"1\" b=\"2\" c=\"3\"/>", false },
        { "equals signs inside quotes", "<s a=\"x=y\" b='p=q'/>", true },
        { "counted per element", "<s a=\"1\" b=\"2\"><t c=\"3\" d=\"4\"/></s>", true },
        { "three on an inner element", "<s><t a=\"1\" b=\"2\" c=\"3\"></t></s>", false },
    };

    // The third argument is the limit of attributes on one element, here 2. The count starts again
    // at each element, so two on the root and two on its child pass although they add up to four.
    for (const auto& row : rows)
        EXPECT_EQ (SavedState::isWellNested (row.text, 4, 2), row.expected) << row.name;
}

TEST_F (StateTest, LengthBeyondTheDataIsCutToWhatIsPresent)
{
    const std::string xml = "<pluginState><parameters><PARAM id=\"dryLevel\" value=\"13\"/></parameters></pluginState>";
    // The header promises 100000 bytes, far more than there are. Unlike the block cut in half
    // above, the text that is present is complete, so it is restored instead of refused.
    restore (stateBlock (xml, 100000, false));
    EXPECT_EQ (valueOf (ParameterIds::dryLevel), 13.0f);
}

TEST_F (StateTest, BadValuesEndInRange)
{
    struct Row
    {
        const char* id;
        const char* text;
        float expected;
    };
    // Numbers outside a range end at its nearer limit: 500 becomes 100, and a decay of -3 becomes
    // 0.1. 1e400 overflows to infinity and ends at the top, 1e-300 is too small for a float and
    // ends at 0. "33 percent" keeps its leading number. NaN needs care of its own, as every
    // ordered comparison with it is false and a simple clamp can let it through.
    const Row rows[] = {
        { ParameterIds::dryLevel, "500", 100.0f },
        { ParameterIds::earlyLevel, "-20", 0.0f },
        { ParameterIds::earlyDamping, "abc", 100.0f },
        { ParameterIds::lateDamping, "", 100.0f },
        { ParameterIds::lateSpin, "nan", 0.0f },
        { ParameterIds::latePredelay, "inf", 200.0f },
        { ParameterIds::lateRoomSize, "1e400", 100.0f },
        { ParameterIds::earlyRoomSize, "-inf", 0.0f },
        { ParameterIds::lateDecay, "-3", 0.1f },
        { ParameterIds::lateWander, "33 percent", 33.0f },
        { ParameterIds::stereoWidth, "-nan", 0.0f },
        { ParameterIds::lateDiffusion, "1e-300", 0.0f },
    };

    juce::String setting = "<parameters>";
    for (const auto& row : rows)
        setting << "<PARAM id=\"" << row.id << "\" value=\"" << row.text << "\"/>";
    // Adds entries that match no parameter: an unknown id, and one with no id but a child element.
    // Neither may disturb the valid ones. Preset 99 lies beyond the end of the list.
    setting << "<PARAM id=\"noSuchParameter\" value=\"nan\"/><PARAM value=\"7\"><x/></PARAM>"
            << "<preset selected=\"99\"/></parameters>";

    // The same bad setting as the live one and as the A/B store.
    restore (blockFromXml ("<pluginState>" + setting + setting + "</pluginState>"));

    // The first pass checks the live setting; the switch at its end brings in the stored one for
    // the second. Bad values must not wait in the store until a switch makes them audible.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const auto& row : rows)
        {
            const auto v = valueOf (row.id);
            EXPECT_TRUE (std::isfinite (v)) << row.id << " = \"" << row.text << "\", pass " << pass;
            EXPECT_NEAR (v, row.expected, 1.0e-5f) << row.id << " = \"" << row.text << "\", pass " << pass;
        }

        // The record is kept as data but names no entry.
        EXPECT_EQ (presets().getSelectedPreset(), -1) << "pass " << pass;
        EXPECT_EQ (parameterState().state.getChildWithName (StateIds::preset)[StateIds::selected].toString(), "99");
        ab().switchState();
    }
}

// An attribute given twice: the first is what plays, and is what a save keeps.
TEST_F (StateTest, RepeatedAttributeKeepsTheFirst)
{
    // JUCE takes a "base64:" prefix as binary data for the property named after it, so
    // base64:value competes with value just as a plain repeat does.
    const std::string xml = "<pluginState><parameters><PARAM id=\"stereoWidth\" value=\"40\" value=\"8000\"/>"
                            "<PARAM id=\"dryLevel\" value=\"12\" base64:value=\"AAAA\"/></parameters>"
                            "<application><editor width=\"900\" width=\"5\" height=\"700\"/></application></pluginState>";
    // Passed as raw text, since blockFromXml would parse and rewrite it, and the repeated
    // attributes might not survive to reach the processor.
    restore (stateBlock (xml, (juce::uint32) xml.size()));
    EXPECT_EQ (valueOf (ParameterIds::stereoWidth), 40.0f);
    EXPECT_EQ (valueOf (ParameterIds::dryLevel), 12.0f);
    EXPECT_EQ ((int) editorSizeTree()[StateIds::width], 900);

    // Saving, reopening and saving again shows that the repeats are gone from the stored data as
    // well: the second instance reads the same values and produces an identical block.
    const auto block = saved();
    ReverbAudioProcessor reopened;
    reopened.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (valuesOf (reopened), values());
    EXPECT_EQ (saved (reopened), block);
}

TEST_F (StateTest, HugeBlockIsRestored)
{
    // Many unknown entries around the real ones: restored in one pass.
    std::string setting = "<parameters>";
    // The real entry and the preset record come after all 20000 unknown ones, so reading must get
    // through the whole list to find them.
    for (int i = 0; i < 20000; ++i)
        setting += "<PARAM id=\"unknown" + std::to_string (i) + "\" value=\"" + std::to_string (i) + "\"/>";
    setting += "<PARAM id=\"dryLevel\" value=\"21\"/><preset selected=\"4\"/></parameters>";

    // The same setting serves as live and as store, which doubles the unknown entries to 40000.
    const auto xml = "<pluginState>" + setting + setting + "</pluginState>";
    restore (stateBlock (xml, (juce::uint32) xml.size()));
    EXPECT_EQ (valueOf (ParameterIds::dryLevel), 21.0f);
    EXPECT_EQ (presets().getSelectedPreset(), 4);
}
}
