/*
 * Drives components without a real mouse, keyboard or window. Clicks and drags are made by
 * building mouse events and calling the component's handlers directly, in the order press, move,
 * release; typed values go through the slider's value box.
 */
#include "EditorTestSupport.h"

namespace editortest
{
namespace
{
    // Event and press share one timestamp and the click count is 1, so handlers see a single click
    // of no duration. Positions are local to the component, which is also given as the originator.
    juce::MouseEvent mouseEvent (juce::Component& component,
                                 juce::Point<float> position,
                                 juce::Point<float> downPosition,
                                 juce::ModifierKeys modifiers,
                                 bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 position,
                 modifiers,
                 juce::MouseInputSource::defaultPressure,
                 juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation,
                 juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY,
                 &component,
                 &component,
                 now,
                 downPosition,
                 now,
                 1,
                 dragged };
    }
}

void click (juce::Component& component)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    component.mouseDown (mouseEvent (component, centre, centre, left, false));
    component.mouseUp (mouseEvent (component, centre, centre, juce::ModifierKeys(), false));
}

void drag (juce::Slider& s, float dx)
{
    // Presses at the current value's position, so the press itself does not make a linear slider
    // jump.
    const auto start = juce::Point<float> ((float) s.getPositionOfValue (s.getValue()), (float) s.getHeight() * 0.5f);
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    s.mouseDown (mouseEvent (s, start, start, left, false));
    // Moves in four equal parts, so dx = 40 visits 10, 20, 30 and 40; a negative dx goes left.
    for (int step = 1; step <= 4; ++step)
        s.mouseDrag (mouseEvent (s, start.translated (dx * (float) step / 4.0f, 0.0f), start, left, true));
    s.mouseUp (mouseEvent (s, start.translated (dx, 0.0f), start, juce::ModifierKeys(), true));
}

void typeValue (juce::Slider& s, const juce::String& text)
{
    auto& box = valueBox (s);
    // On failure this returns from typeValue only; the calling test goes on.
    ASSERT_TRUE (box.isEditableOnSingleClick() || box.isEditableOnDoubleClick()) << "the value box cannot be typed into";

    // What the box does when return is pressed in its text editor: take the text
    // and tell its listeners, the slider among them. (Opening the text editor
    // itself wants a window on screen, which these tests do not have.)
    box.setText (text, juce::sendNotificationSync);
    pumpMessages();
}
}
