/*
 * Opens a real plug-in editor on a processor, works its controls with simulated drags, clicks,
 * typing and menu choices, and checks that the header, the sliders and the processor agree. A
 * gesture changes a parameter, the fixture flushes it into the state tree where undo steps are
 * recorded, and the message queue then runs so that buttons and the preset box can follow;
 * assertions come only after that. The tests share cached pointers into the open editor, so after
 * closing it they must look controls up again. Later tests cover the panel texts and tooltips, how
 * the window size is stored, and its limits.
 */
#include "EditorTestSupport.h"

#include "ParameterIds.h"

#include <thread>

namespace
{
using namespace editortest;

class EditorBehaviour : public EditorFixture
{
protected:
    // Each test starts with an open editor and valid header pointers, on a processor that still
    // holds its start-up preset and has setting A live.
    void SetUp() override { openAndFind(); }

    // A new editor, and its header's controls.
    void openAndFind()
    {
        // Every pointer set below belongs to this editor. Call this again after closeEditor()
        // before using any of them.
        auto& e = openEditor();
        header = &findOne<HeaderSection> (e);
        undoButton = &namedButton (*header, "undo");
        redoButton = &namedButton (*header, "redo");
        buttonA = &namedButton (*header, "A");
        buttonB = &namedButton (*header, "B");
        presetBox = &findOne<juce::ComboBox> (*header);
    }

    // The parameter state writes changed values into its tree, where the undo
    // manager records them, on a timer that slows to 500 ms when idle. Tests
    // flush at once, as that timer would, then let the change messages run.
    void settle()
    {
        processor.getParameterState().copyState();
        // The wait must follow the flush: the undo and redo buttons change in response to
        // messages, so checking them straight after copyState() could still see the old state.
        pumpMessages (60);
    }

    // A positive dx raises the value and a negative one moves it the other way. One call is one
    // complete gesture and so one undo step, already recorded when this returns.
    void dragSlider (const char* id, float dx)
    {
        drag (slider (*editor, id), dx);
        settle();
    }

    // Goes through the slider's text box, so the text is parsed, snapped and clamped as user input
    // is, unlike setting the parameter directly.
    void type (const char* id, const juce::String& text)
    {
        typeValue (slider (*editor, id), text);
        settle();
    }

    // Pumps messages but does not flush the parameter tree. A change made before the press has to
    // be settled first, or undo would find no step for it; dragSlider() and type() take care of
    // that.
    void press (juce::Component& button)
    {
        click (button);
        pumpMessages (60);
    }

    // The index counts from 0 and the box's item ids from 1, because a ComboBox uses id 0 for
    // "nothing selected": preset 29 is item id 30. Selecting the id already shown sends no
    // notification, so nothing is loaded then.
    void choosePreset (int index)
    {
        presetBox->setSelectedId (index + 1); // as the menu does: notifies asynchronously
        pumpMessages (60);
    }

    ABStateManager& ab() { return processor.getABStateManager(); }

    // None of these own anything. They dangle from closeEditor() until openAndFind() runs again.
    HeaderSection* header = nullptr;
    juce::Button* undoButton = nullptr;
    juce::Button* redoButton = nullptr;
    juce::Button* buttonA = nullptr;
    juce::Button* buttonB = nullptr;
    juce::ComboBox* presetBox = nullptr;
};

TEST_F (EditorBehaviour, TheProcessorCreatesThisEditor)
{
    // Closes the fixture's editor first, so the processor has one editor at a time.
    closeEditor();
    // createEditor() hands ownership to the caller. The unique_ptr deletes the editor at the end
    // of the test, before the fixture's processor goes, as JUCE requires.
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditor());
    EXPECT_NE (dynamic_cast<ReverbAudioProcessorEditor*> (created.get()), nullptr);
    EXPECT_TRUE (processor.hasEditor());
}

TEST_F (EditorBehaviour, NewInstance)
{
    // Messages left over from construction are delivered first, so these checks see the settled
    // header and not its initial widget states.
    pumpMessages();
    EXPECT_FALSE (undoButton->isEnabled());
    EXPECT_EQ (undoButton->getTooltip(), "");
    EXPECT_FALSE (redoButton->isEnabled());
    EXPECT_EQ (redoButton->getTooltip(), "");

    // 35 items have indices 0 to 34, so the last name is read at 34, while the selected id 1 below
    // stands for index 0.
    EXPECT_EQ (presetBox->getNumItems(), 35);
    EXPECT_EQ (presetBox->getItemText (0), "Default (Medium Room)");
    EXPECT_EQ (presetBox->getItemText (34), "Long Reverb (30s)");
    EXPECT_EQ (presetBox->getSelectedId(), 1);
    EXPECT_EQ (presetBox->getText(), "Default (Medium Room)");

    EXPECT_TRUE (buttonA->getToggleState());
    EXPECT_FALSE (buttonB->getToggleState());
    EXPECT_FALSE (findOne<AboutDialog> (*editor).isVisible());

    // The sliders show the preset the processor loaded, with the parameter's unit.
    auto& decay = slider (*editor, ParameterIds::lateDecay);
    // The slider holds a double and the parameter a float, and 0.6 differs slightly between the
    // two, hence the cast and the float comparison.
    EXPECT_FLOAT_EQ ((float) decay.getValue(), 0.6f);
    // The number of decimals depends on the parameter: two for seconds, one for milliseconds, none
    // for hertz.
    EXPECT_EQ (valueBox (decay).getText(), "0.60 s");
    EXPECT_EQ (valueBox (slider (*editor, ParameterIds::latePredelay)).getText(), "8.0 ms");
    EXPECT_EQ (valueBox (slider (*editor, ParameterIds::earlyDamping)).getText(), "8000 Hz");
}

TEST_F (EditorBehaviour, SliderDragIsOneUndoStepFollowedByTheButtons)
{
    const auto before = value (ParameterIds::lateRoomSize);
    dragSlider (ParameterIds::lateRoomSize, 80.0f);
    const auto after = value (ParameterIds::lateRoomSize);
    // Stops the test if the drag moved nothing, since the undo and redo checks below would then
    // prove nothing.
    ASSERT_GT (after, before);

    EXPECT_TRUE (undoButton->isEnabled());
    EXPECT_EQ (undoButton->getTooltip(), "Undo last change.");
    EXPECT_FALSE (redoButton->isEnabled());

    press (*undoButton);
    // Exact comparison is intended: undo puts the recorded value back and does not recompute it,
    // and the slider must show that same value.
    EXPECT_EQ (value (ParameterIds::lateRoomSize), before);
    EXPECT_EQ (slider (*editor, ParameterIds::lateRoomSize).getValue(), before);
    // A drag sends many intermediate values. If they were recorded as separate steps, one press
    // would leave more to undo and the button would stay enabled.
    EXPECT_FALSE (undoButton->isEnabled()) << "the whole drag is one step";
    EXPECT_EQ (undoButton->getTooltip(), "");
    EXPECT_TRUE (redoButton->isEnabled());
    EXPECT_EQ (redoButton->getTooltip(), "Redo changes which were undone.");

    press (*redoButton);
    EXPECT_EQ (value (ParameterIds::lateRoomSize), after);
    EXPECT_TRUE (undoButton->isEnabled());
    EXPECT_FALSE (redoButton->isEnabled());
}

TEST_F (EditorBehaviour, TwoDragsAreTwoStepsAndANewChangeDropsRedo)
{
    const auto dryBefore = value (ParameterIds::dryLevel);
    const auto wanderBefore = value (ParameterIds::lateWander);
    dragSlider (ParameterIds::dryLevel, -60.0f);
    dragSlider (ParameterIds::lateWander, 60.0f);
    const auto dryAfter = value (ParameterIds::dryLevel);
    ASSERT_NE (dryAfter, dryBefore);

    // Steps come off in reverse order: the first press restores only the wander and leaves the dry
    // level edited, the second restores the dry level.
    press (*undoButton);
    EXPECT_EQ (value (ParameterIds::lateWander), wanderBefore);
    EXPECT_EQ (value (ParameterIds::dryLevel), dryAfter);
    EXPECT_TRUE (undoButton->isEnabled());

    press (*undoButton);
    EXPECT_EQ (value (ParameterIds::dryLevel), dryBefore);
    EXPECT_TRUE (redoButton->isEnabled());

    // Both undone steps are waiting for redo here. A new edit starts another branch of history, so
    // they must be discarded.
    dragSlider (ParameterIds::stereoWidth, 40.0f);
    EXPECT_FALSE (redoButton->isEnabled());
    // The button could be disabled merely because it is out of date, so the undo manager is asked
    // as well.
    EXPECT_FALSE (undoManager().canRedo());
}

TEST_F (EditorBehaviour, TypedValuesAreSnappedClampedAndOneUndoStep)
{
    struct Row
    {
        const char* id;
        const char* typed;
        float expected;
        const char* shown;
    };
    // Covers both ends of the range and the step: 250 is held to the maximum of 200, 12.34 snaps
    // to 12.3, 50 rises to the minimum of 100 and -3 to 0. "2.5 s" shows that a typed unit is
    // accepted.
    const Row rows[] = {
        { ParameterIds::latePredelay, "250", 200.0f, "200.0 ms" },
        { ParameterIds::latePredelay, "12.34", 12.3f, "12.3 ms" },
        { ParameterIds::lateDecay, "2.5 s", 2.5f, "2.50 s" },
        { ParameterIds::earlyDamping, "50", 100.0f, "100 Hz" },
        { ParameterIds::dryLevel, "55", 55.0f, "55 %" },
        { ParameterIds::lateSpin, "-3", 0.0f, "0.0 Hz" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " <- " + row.typed);
        // Read afresh for each row. The undo at the end of a row restores the value, so both
        // predelay rows start from the same one.
        const auto before = value (row.id);
        type (row.id, row.typed);
        // Snapping is float arithmetic, so a value such as 12.3 may be off in its last digits; the
        // text shown is compared exactly.
        EXPECT_NEAR (value (row.id), row.expected, 1.0e-4f);
        EXPECT_EQ (valueBox (slider (*editor, row.id)).getText(), row.shown);
        EXPECT_TRUE (undoButton->isEnabled());

        // Calls the manager directly, so this checks the recorded step itself and not the button's
        // handler.
        undoManager().undo();
        EXPECT_EQ (value (row.id), before) << "one undo step restores the value";
        // Removes the redo entry left by the undo. With the pump after it the buttons go back to
        // disabled, so the next row's enabled undo button can only come from its own edit.
        undoManager().clearUndoHistory();
        pumpMessages();
    }
}

// The preset sets this parameter to 8000 while its default is 16000, so the test can tell a return
// to the default from a return to the preset.
TEST_F (EditorBehaviour, DoubleClickReturnsToTheParameterDefault)
{
    auto& s = slider (*editor, ParameterIds::earlyDamping);
    ASSERT_EQ (value (ParameterIds::earlyDamping), 8000.0f); // from the preset
    const auto centre = s.getLocalBounds().getCentre().toFloat();
    // Passes the slider a hand-made event with a click count of 2, so the test does not depend on
    // the timing of two real clicks.
    s.mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                                          centre,
                                          juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                          1.0f,
                                          0.0f,
                                          0.0f,
                                          0.0f,
                                          0.0f,
                                          &s,
                                          &s,
                                          juce::Time::getCurrentTime(),
                                          centre,
                                          juce::Time::getCurrentTime(),
                                          2,
                                          false));
    // The change must be in the tree before undo() is called, or there would be no step to take
    // back.
    settle();
    EXPECT_EQ (value (ParameterIds::earlyDamping), 16000.0f);
    undoManager().undo();
    EXPECT_EQ (value (ParameterIds::earlyDamping), 8000.0f);
}

TEST_F (EditorBehaviour, ChoosingAPresetLoadsItAndClearsTheHistory)
{
    // Creates a step to undo, so that the disabled button after the preset load shows that the
    // history was cleared and not that it was empty all along.
    dragSlider (ParameterIds::lateDecay, 50.0f);
    ASSERT_TRUE (undoButton->isEnabled());

    choosePreset (29); // "Shimmer"
    EXPECT_FLOAT_EQ (value (ParameterIds::lateDecay), 6.0f);
    EXPECT_FLOAT_EQ (value (ParameterIds::lateLevel), 5.0f);
    EXPECT_EQ (processor.getPresetManager().getSelectedPreset(), 29);
    EXPECT_EQ (presetBox->getText(), "Shimmer");
    EXPECT_FLOAT_EQ ((float) slider (*editor, ParameterIds::lateDecay).getValue(), 6.0f);
    // Undo steps recorded before the load refer to values the preset has replaced, so neither
    // direction may remain available.
    EXPECT_FALSE (undoButton->isEnabled());
    EXPECT_FALSE (redoButton->isEnabled());

    // The entry already shown is not loaded again.
    dragSlider (ParameterIds::lateDecay, 50.0f);
    // The edited value must differ from the preset's 6.0, otherwise a reload would go unnoticed
    // below.
    const auto edited = value (ParameterIds::lateDecay);
    ASSERT_NE (edited, 6.0f);
    // The edit does not change which entry is selected, so choosing it again is no change for the
    // box: the edited decay and its undo step both survive.
    choosePreset (29);
    EXPECT_EQ (value (ParameterIds::lateDecay), edited);
    EXPECT_TRUE (undoButton->isEnabled());
}

TEST_F (EditorBehaviour, ABButtonsSwitchAndThePresetBoxFollows)
{
    choosePreset (15); // "Large Room" on A; B still holds preset 0
    // The decay tells the two settings apart from here on: 1.2 on A from the chosen preset, 0.6 on
    // B from the start-up one.
    ASSERT_FLOAT_EQ (value (ParameterIds::lateDecay), 1.2f);

    press (*buttonB);
    EXPECT_TRUE (buttonB->getToggleState());
    EXPECT_FALSE (buttonA->getToggleState());
    EXPECT_EQ (ab().getCurrentState().toString(), "B");
    EXPECT_FLOAT_EQ (value (ParameterIds::lateDecay), 0.6f);
    // The preset selection belongs to each setting, so the box has to follow the switch and not
    // keep the last menu choice.
    EXPECT_EQ (presetBox->getText(), "Default (Medium Room)");

    press (*buttonA);
    EXPECT_EQ (ab().getCurrentState().toString(), "A");
    EXPECT_FLOAT_EQ (value (ParameterIds::lateDecay), 1.2f);
    EXPECT_EQ (presetBox->getText(), "Large Room");
    // Neither the preset load nor the two switches leave a step to undo.
    EXPECT_FALSE (undoButton->isEnabled());
}

TEST_F (EditorBehaviour, ASliderChangeOnBIsLeftBehindWhenSwitchingToA)
{
    // Both settings start with this value, so it serves as the reference for B before the edit and
    // for A after switching back.
    const auto onA = value (ParameterIds::lateSpin);
    press (*buttonB);
    EXPECT_EQ (value (ParameterIds::lateSpin), onA) << "both settings start equal";

    dragSlider (ParameterIds::lateSpin, 70.0f);
    ASSERT_NE (value (ParameterIds::lateSpin), onA);

    press (*buttonA);
    EXPECT_EQ (value (ParameterIds::lateSpin), onA);
    EXPECT_EQ (slider (*editor, ParameterIds::lateSpin).getValue(), onA);
    // The step recorded on B must not outlast the switch, or undo would apply B's old value to A.
    EXPECT_FALSE (undoButton->isEnabled());
}

TEST_F (EditorBehaviour, CopyOnBThenA)
{
    press (*buttonB);
    dragSlider (ParameterIds::dryLevel, -50.0f);
    // Taken before the copy, as the value A should receive.
    const auto copied = value (ParameterIds::dryLevel);

    press (textButton (*header, "Copy"));
    EXPECT_EQ (ab().getCurrentState().toString(), "B") << "copy does not switch";
    EXPECT_TRUE (undoButton->isEnabled()) << "copy keeps the history";

    // Moves B on after the copy. A must still show the copied value later, which proves that it
    // got a snapshot and does not share B's live values.
    dragSlider (ParameterIds::dryLevel, -50.0f);
    ASSERT_NE (value (ParameterIds::dryLevel), copied);

    press (*buttonA);
    EXPECT_EQ (value (ParameterIds::dryLevel), copied);
}

TEST_F (EditorBehaviour, ClickingTheLiveButtonChangesNothing)
{
    // The edit gives the click something to lose: an unwanted switch would bring in the other
    // setting's value and clear the history.
    dragSlider (ParameterIds::dryLevel, -50.0f);
    const auto edited = value (ParameterIds::dryLevel);

    press (*buttonA);
    EXPECT_TRUE (buttonA->getToggleState());
    EXPECT_FALSE (buttonB->getToggleState());
    EXPECT_EQ (ab().getCurrentState().toString(), "A");
    EXPECT_EQ (value (ParameterIds::dryLevel), edited);
    EXPECT_TRUE (undoButton->isEnabled()) << "no switch happened, so the history stays";
}

TEST_F (EditorBehaviour, ButtonsShowTheLabelReadWhenTheEditorOpens)
{
    press (*buttonB);
    closeEditor();

    // The header pointers went with the closed editor, so the buttons are looked up in the new
    // one.
    auto& e = openEditor();
    EXPECT_FALSE (namedButton (e, "A").getToggleState());
    EXPECT_TRUE (namedButton (e, "B").getToggleState());
}

// What the header shows; a restore must leave the open editor showing what a
// freshly opened one would.
struct HeaderView
{
    juce::String preset;
    // The toggle states of the two buttons, then whether undo and redo are enabled. viewOf() fills
    // the struct by position, so this order has to match its initialiser list.
    bool a, b, undo, redo;

    bool operator== (const HeaderView& o) const
    {
        return preset == o.preset && a == o.a && b == o.b && undo == o.undo && redo == o.redo;
    }
};

// Lets GoogleTest print both views when they differ. It is found by argument-dependent lookup, so
// it has to stay in the same namespace as HeaderView.
std::ostream& operator<< (std::ostream& os, const HeaderView& v)
{
    return os << "preset \"" << v.preset << "\", A " << v.a << ", B " << v.b << ", undo " << v.undo << ", redo " << v.redo;
}

// Searches the editor it is given instead of using the fixture's pointers, so it also works on a
// reopened editor for which those are stale.
HeaderView viewOf (juce::Component& editor)
{
    auto& header = findOne<HeaderSection> (editor);
    return { findOne<juce::ComboBox> (header).getText(),
             namedButton (header, "A").getToggleState(),
             namedButton (header, "B").getToggleState(),
             namedButton (header, "undo").isEnabled(),
             namedButton (header, "redo").isEnabled() };
}

TEST_F (EditorBehaviour, ARestoredStateShowsAsInAFreshEditor)
{
    // The saved fields describe the block to restore, editorOnB the setting the open editor shows
    // before the restore.
    struct Row
    {
        const char* name;
        bool savedOnB;
        int savedPreset;
        bool editorOnB;
        bool fromAHostThread;
    };
    const Row rows[] = {
        { "B with another preset, editor on A", true, 29, false, false },
        { "A with another preset, editor on B", false, 31, true, false },
        { "the label the editor shows already", false, 3, false, false },
        { "restored on a thread of the host's own", true, 22, false, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A separate processor produces the block, so the one under test does not already hold
        // what it is about to receive.
        ReverbAudioProcessor saved;
        if (row.savedOnB)
            saved.getABStateManager().switchState();
        // Loaded after the switch, so that the preset lands in the setting that is live when the
        // state is saved: in the first row B gets preset 29 and A keeps the start-up one.
        saved.getPresetManager().loadPreset (row.savedPreset);
        juce::MemoryBlock block;
        saved.getStateInformation (block);

        // The open editor on another preset, with something to undo.
        choosePreset (15);
        // The processor is kept between rows, so a row starts on the label the previous restore
        // left. The button is pressed only if that is not the one wanted.
        if (row.editorOnB != (ab().getCurrentState().toString() == "B"))
            press (row.editorOnB ? *buttonB : *buttonA);
        // Comes after any switch, because switching clears the history and the restore would then
        // have nothing to clear.
        dragSlider (ParameterIds::dryLevel, -40.0f);
        ASSERT_TRUE (undoButton->isEnabled());

        const auto restore = [&]
        { processor.setStateInformation (block.getData(), (int) block.getSize()); };
        // The join blocks the message thread until the restore is done, so a restore that waited
        // for that thread would hang here. Editor updates posted from the other thread run in the
        // pump that follows.
        if (row.fromAHostThread)
            std::thread (restore).join();
        else
            restore();
        pumpMessages (60);
        // Copies what the open editor shows before it is closed, as the reference editor replaces
        // it.
        const auto shown = viewOf (*editor);

        closeEditor();
        openEditor();
        pumpMessages (60);
        const auto fresh = viewOf (*editor);
        EXPECT_EQ (shown, fresh);
        // Equal views could both be wrong, so the fresh one is also compared with what the saving
        // processor held.
        EXPECT_EQ (fresh.preset, saved.getPresetManager().getPresetName (row.savedPreset));
        EXPECT_EQ (fresh.b, row.savedOnB);
        EXPECT_FALSE (fresh.undo);
        // The header pointers still refer to an editor that is gone, and the next row uses them
        // right away.
        openAndFind();
    }
}

TEST_F (EditorBehaviour, QuestionMarkShowsTheAboutPanelAndItsCrossHidesIt)
{
    auto& panel = findOne<AboutDialog> (*editor);
    auto& about = textButton (*header, "?");

    press (about);
    EXPECT_TRUE (panel.isVisible());
    // A second press must not act as a toggle: the panel is hidden only by its own cross.
    press (about);
    EXPECT_TRUE (panel.isVisible());

    press (namedButton (panel, "Close"));
    EXPECT_FALSE (panel.isVisible());
    // Keeps the panel in front of its sibling components, even if another one is brought forward.
    EXPECT_TRUE (panel.isAlwaysOnTop());
}

TEST_F (EditorBehaviour, AboutText)
{
    const auto text = findOne<juce::Label> (findOne<AboutDialog> (*editor)).getText();
    const auto lines = juce::StringArray::fromLines (text);

    // Stops at a wrong line count and prints the whole text, since the checks by index below would
    // only report shifted lines.
    ASSERT_EQ (lines.size(), 6) << text;
    EXPECT_EQ (lines[0],
               juce::String (VELMORA_COMPANY_NAME)
                   + " Velmora is a free and open source mono/stereo to stereo reverb audio plugin built on a classic family of algorithmic reverberators. For more information and contact options, visit "
                   + VELMORA_COMPANY_WEBSITE);
    EXPECT_EQ (lines[1], "");
    // The version is written out, so this line has to change along with the plug-in's version.
    EXPECT_EQ (lines[2], "Version: 0.5.0");
    // Format, host and system depend on where the test runs, so the expected text is built at run
    // time from JUCE's own descriptions.
    EXPECT_EQ (lines[3], juce::String ("Format: ") + juce::AudioProcessor::getWrapperTypeDescription (juce::PluginHostType::getPluginLoadedAs()));
    EXPECT_EQ (lines[4], juce::String ("Host: ") + juce::PluginHostType().getHostDescription());
    EXPECT_EQ (lines[5], "OS: " + juce::SystemStats::getOperatingSystemName());
    EXPECT_FALSE (text.endsWithChar ('\n'));
}

TEST_F (EditorBehaviour, Tooltips)
{
    struct Row
    {
        const char* name;
        juce::SettableTooltipClient* client;
        const char* tooltip;
    };

    // Accepts only a direct child of the given component, so an info button nested deeper, such as
    // one in a slider row, is not taken for the section's own.
    auto infoButtonOf = [&] (juce::Component& parent) -> juce::SettableTooltipClient*
    {
        return &findOne<juce::DrawableButton> (parent, [&] (juce::DrawableButton& b)
                                               { return b.getParentComponent() == &parent; });
    };
    auto rowInfo = [&] (const char* id)
    { return infoButtonOf (sliderRow (*editor, id)); };

    // The texts are written out in full, so any change to the wording has to be repeated here.
    const Row rows[] = {
        { "?", &textButton (*header, "?"), "About this plugin." },
        { "A", buttonA, "The A/B buttons are useful for comparing two different plugin settings." },
        { "B", buttonB, "The A/B buttons are useful for comparing two different plugin settings." },
        { "Copy", &textButton (*header, "Copy"), "Copy plugin setting A to plugin setting B or vice versa (depending on which setting is currently active)." },
        { "presets", presetBox, "Select a preset (overrides your current plugin settings)." },
        { "output", infoButtonOf (findOne<OutputSection> (*editor)), "Levels of the different parts of the output reverb signal." },
        { "early", infoButtonOf (findOne<EarlySection> (*editor)), "Early reflections are produced by the dry signal bouncing off a wall and directly returning to the listener's ear." },
        { "late", infoButtonOf (findOne<LateSection> (*editor)), "Late reverberation is produced by the sound bouncing around the room several times, creating a very high density of echoes before returning to the listener's ear." },
        { "earlyDamping", rowInfo (ParameterIds::earlyDamping), "Damping determines the frequency at which higher frequencies of the early reflections are cut off. Higher values produce a brighter sound. Lower values produce a darker sound." },
        { "lateDamping", rowInfo (ParameterIds::lateDamping), "Damping determines the frequency at which the higher frequencies of the late reverberation are cut off. Higher values produce a brighter sound. Lower values produce a darker sound." },
        { "earlyRoomSize", rowInfo (ParameterIds::earlyRoomSize), "Room Size determines the size of the virtual room in which the early reflections appear. Higher values give the impression of a larger room." },
        { "lateRoomSize", rowInfo (ParameterIds::lateRoomSize), "Room Size determines the size of the virtual room in which the late reverberation appears. Higher values give the impression of a larger room." },
        { "dryLevel", rowInfo (ParameterIds::dryLevel), "Dry Level is the proportion of the clean, unprocessed input signal sent to the output. Higher values give the impression of being closer to the sound source." },
        { "lateWander", rowInfo (ParameterIds::lateWander), "Wander determines the strength of the late reverberation modulation. Higher values make the movement more audible." },
        { "earlyLevel", rowInfo (ParameterIds::earlyLevel), "Early Reflections Level is the proportion of early reflections sent to the output. Higher values give the impression of a smaller room." },
        { "earlySendLevel", rowInfo (ParameterIds::earlySendLevel), "Early Reflections Send Level is the proportion of early reflections sent to the late reverberation. Higher values produce more dispersion and a smoother sound in the late reverberation." },
        { "lateLevel", rowInfo (ParameterIds::lateLevel), "Late Reverb Level is the proportion of late reverberation sent to the output. Higher values give the impression of a larger room." },
        { "stereoWidth", rowInfo (ParameterIds::stereoWidth), "Stereo Width determines the perceived width of the early reflections and late reverberation stereo field. Higher values produce a wider stereo field." },
        { "lateDiffusion", rowInfo (ParameterIds::lateDiffusion), "Diffusion determines the dispersion of the late reverberation. Higher values produce more dispersion and sound smoother." },
        { "latePredelay", rowInfo (ParameterIds::latePredelay), "Predelay determines the time between the dry signal and the beginning of the late reverberation. Higher values increase the time and make the virtual room appear larger." },
        { "lateDecay", rowInfo (ParameterIds::lateDecay), "Decay is the time needed for the late reverberation to fade away. Higher values increase the time and make the virtual room appear larger." },
        { "lateSpin", rowInfo (ParameterIds::lateSpin), "Spin determines the modulation rate of the late reverberation. Higher values produce more movement within the late reverberation." },
    };

    for (const auto& row : rows)
        EXPECT_EQ (row.client->getTooltip(), row.tooltip) << row.name;

    // Every row shows its parameter's display name and its own explanation.
    for (auto* id : ParameterIds::all)
    {
        auto& r = sliderRow (*editor, id);
        // 40 is the maximum length passed to getName(); a longer display name would be cut and
        // could no longer match its label.
        const auto name = processor.getParameterState().getParameter (id)->getName (40);
        // The slider's value box is a Label too, but sits deeper in the row. Asking for a direct
        // child picks the name label.
        EXPECT_EQ (findOne<juce::Label> (r, [&] (juce::Label& l)
                                         { return l.getParentComponent() == &r; })
                       .getText(),
                   name)
            << id;
        // The added space makes the name end at a word boundary: "Damping determines..." passes
        // for "Damping", a longer word that merely starts the same way does not.
        EXPECT_TRUE (rowInfo (id)->getTooltip().startsWith (name + " ")) << id;
    }
}

// The sizes are var so that a row can hold a number, text or nothing at all, as the stored
// property can.
struct StoredSizeRow
{
    const char* name;
    juce::var width, height; // void: property absent
    int expectedWidth, expectedHeight;
};

TEST_F (EditorBehaviour, OpensAtTheStoredSizeWithinTheLimits)
{
    // Each side is limited on its own, to 800 to 4096 wide and 600 to 4096 high. Text is converted
    // to a number, so "1100" works, while "wide" becomes 0 and is raised to 800 with the height of
    // 700 kept. If either property is absent, both are ignored and the default 1024 x 768 is used.
    const StoredSizeRow rows[] = {
        { "stored", 900, 700, 900, 700 },
        { "from a saved project, as text", "1100", "850", 1100, 850 },
        { "too small", 700, 500, 800, 600 },
        { "too large", 5000, 5000, 4096, 4096 },
        { "any aspect ratio", 4000, 600, 4000, 600 },
        { "not a number", "wide", 700, 800, 700 },
        { "only a width", 900, juce::var(), 1024, 768 },
        { "only a height", juce::var(), 700, 1024, 768 },
    };

    for (const auto& row : rows)
    {
        // Must come before the tree is changed: closing writes the editor's current size there and
        // would overwrite the row's values.
        closeEditor();
        auto& tree = processor.getApplicationTree();
        // Drops the size written by the last close, so the new child is the only one of that name.
        // If there is none, the lookup gives an invalid tree and nothing is removed.
        tree.removeChild (tree.getChildWithName ("editor"), nullptr);
        juce::ValueTree editorTree ("editor");
        // A void value is skipped and not stored, so the property is really missing from the tree.
        if (! row.width.isVoid())
            editorTree.setProperty ("width", row.width, nullptr);
        if (! row.height.isVoid())
            editorTree.setProperty ("height", row.height, nullptr);
        tree.appendChild (editorTree, nullptr);

        auto& e = openEditor();
        EXPECT_EQ (e.getWidth(), row.expectedWidth) << row.name;
        EXPECT_EQ (e.getHeight(), row.expectedHeight) << row.name;
    }
}

TEST_F (EditorBehaviour, StoredSizeSurvivesCloseReopenAndSavedState)
{
    EXPECT_EQ (editor->getWidth(), 1024);
    EXPECT_EQ (editor->getHeight(), 768);
    EXPECT_FALSE (processor.getApplicationTree().getChildWithName ("editor").isValid()) << "written only on close";

    editor->setSize (900, 700);
    closeEditor();
    const auto stored = processor.getApplicationTree().getChildWithName ("editor");
    // The size is stored as integers here; it is in a saved project that it may come back as text,
    // as the rows above allow for.
    EXPECT_EQ (stored["width"], juce::var (900));
    EXPECT_EQ (stored["height"], juce::var (700));
    EXPECT_FALSE (undoManager().canUndo()) << "the size is not an undoable change";

    auto& reopened = openEditor();
    EXPECT_EQ (reopened.getWidth(), 900);
    EXPECT_EQ (reopened.getHeight(), 700);

    juce::MemoryBlock saved;
    // Saved while the editor is open again, so the size in the block comes from the first close.
    processor.getStateInformation (saved);
    closeEditor();

    ReverbAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    // Declared after its processor, so it is destroyed before it, as an editor must be.
    ReverbAudioProcessorEditor restoredEditor (restored, restored.getParameterState(), restored.getApplicationTree());
    EXPECT_EQ (restoredEditor.getWidth(), 900);
    EXPECT_EQ (restoredEditor.getHeight(), 700);
}

TEST_F (EditorBehaviour, SavingWhileOpenKeepsTheSizeOfTheLastClose)
{
    // Resizing alone does not touch the tree. With no close before the save, the block carries no
    // size and the restored editor opens at the default.
    editor->setSize (900, 700);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    ReverbAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    ReverbAudioProcessorEditor restoredEditor (restored, restored.getParameterState(), restored.getApplicationTree());
    EXPECT_EQ (restoredEditor.getWidth(), 1024);
    EXPECT_EQ (restoredEditor.getHeight(), 768);
}

TEST_F (EditorBehaviour, HostResizeRequestsAreHeldWithinTheLimits)
{
    struct Row
    {
        int width, height, expectedWidth, expectedHeight;
    };
    // The last two rows lie within the limits but have extreme proportions, and pass unchanged: no
    // aspect ratio is enforced.
    const Row rows[] = { { 700, 500, 800, 600 }, { 5000, 5000, 4096, 4096 }, { 2000, 650, 2000, 650 }, { 810, 3000, 810, 3000 } };

    for (const auto& row : rows)
    {
        // Goes through the editor's constrainer, which a plain setSize() would bypass, so the
        // limits are applied.
        editor->setBoundsConstrained ({ 0, 0, row.width, row.height });
        EXPECT_EQ (editor->getWidth(), row.expectedWidth) << row.width << "x" << row.height;
        EXPECT_EQ (editor->getHeight(), row.expectedHeight) << row.width << "x" << row.height;
    }
    EXPECT_TRUE (editor->isResizable());
}
}
