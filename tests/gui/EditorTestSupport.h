#pragma once

#include "PluginProcessor.h"
#include "gui/PluginEditor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

// A processor with an editor that tests open and close; the GUI initialiser is
// set up once in main.
namespace editortest
{
// Lets queued messages run: undo-manager change messages and button clicks
// are asynchronous.
inline void pumpMessages (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

inline void collect (juce::Component& parent,
                     const std::function<bool (juce::Component&)>& matches,
                     std::vector<juce::Component*>& found)
{
    for (auto* child : parent.getChildren())
    {
        if (matches (*child))
            found.push_back (child);
        collect (*child, matches, found);
    }
}

// Every component below parent (depth first, in child order) of type T that
// satisfies the predicate.
template <typename T>
std::vector<T*> findAll (juce::Component& parent, std::function<bool (T&)> predicate = nullptr)
{
    std::vector<juce::Component*> found;
    collect (
        parent,
        [&] (juce::Component& c)
        {
            auto* t = dynamic_cast<T*> (&c);
            return t != nullptr && (predicate == nullptr || predicate (*t));
        },
        found);

    std::vector<T*> result;
    for (auto* c : found)
        result.push_back (dynamic_cast<T*> (c));
    return result;
}

// The one component of type T satisfying the predicate; fails the test otherwise.
template <typename T>
T& findOne (juce::Component& parent, std::function<bool (T&)> predicate = nullptr)
{
    auto all = findAll<T> (parent, predicate);
    EXPECT_EQ (all.size(), 1u) << "components matching " << typeid (T).name();
    if (all.empty())
        throw std::runtime_error ("component not found");
    return *all.front();
}

inline juce::TextButton& textButton (juce::Component& parent, const juce::String& text)
{
    return findOne<juce::TextButton> (parent, [&] (juce::TextButton& b)
                                      { return b.getButtonText() == text; });
}

inline juce::Button& namedButton (juce::Component& parent, const juce::String& name)
{
    return findOne<juce::Button> (parent, [&] (juce::Button& b)
                                  { return b.getName() == name; });
}

inline SliderComponent& sliderRow (juce::Component& parent, const juce::String& parameterID)
{
    return findOne<SliderComponent> (parent, [&] (SliderComponent& s)
                                     { return s.getComponentID() == parameterID; });
}

inline juce::Slider& slider (juce::Component& parent, const juce::String& parameterID)
{
    return findOne<juce::Slider> (sliderRow (parent, parameterID));
}

// The slider's value box, the label the look-and-feel creates inside it.
inline juce::Label& valueBox (juce::Slider& s)
{
    return findOne<juce::Label> (s);
}

// Sends a press and release to the button through its mouse handlers, as a
// click in the window would.
void click (juce::Component& component);

// Drags the slider's thumb from its current position by dx pixels.
void drag (juce::Slider& s, float dx);

// Types text into the slider's value box and presses return.
void typeValue (juce::Slider& s, const juce::String& text);

inline juce::String rect (juce::Rectangle<int> r)
{
    return "(" + juce::String (r.getX()) + ", " + juce::String (r.getY()) + ", " + juce::String (r.getWidth()) + ", "
           + juce::String (r.getHeight()) + ")";
}

class EditorFixture : public ::testing::Test
{
protected:
    void TearDown() override { closeEditor(); }

    ReverbAudioProcessorEditor& openEditor()
    {
        editor = std::make_unique<ReverbAudioProcessorEditor> (processor,
                                                               processor.getParameterState(),
                                                               processor.getApplicationTree());
        return *editor;
    }

    void closeEditor() { editor.reset(); }

    float value (const char* parameterID)
    {
        return processor.getParameterState().getRawParameterValue (parameterID)->load();
    }

    juce::UndoManager& undoManager() { return processor.getUndoManager(); }

    ReverbAudioProcessor processor;
    std::unique_ptr<ReverbAudioProcessorEditor> editor;
};
}
