/*
 * Paints the report page from top to bottom into an in-memory image and encodes it as PNG.
 * drawReportPng cuts the page into a header and three panels; drawPanel frames each one and
 * returns the plot area inside, which the axis, waveform, marker and decay painters then share.
 * The waveform summaries must be gathered beforehand with the column count from waveformColumns,
 * so that one summary column lands on one pixel. The page margins therefore serve both the layout
 * and that count.
 */
#include "DecayReport.h"

#include "BinaryData.h"
#include "RenderAnalysis.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <mutex>

namespace velmora::render
{
namespace
{
    const juce::Colour darkGrey (0xff303030);
    const juce::Colour panelGrey (0xff3a3a3a);
    const juce::Colour midGrey (0xff5e5e5e);
    const juce::Colour lightGrey (0xffc6c6c6);
    const juce::Colour red (0xffdc0000);
    const juce::Colour white (0xffffffff);

    constexpr float cornerRadius = 10.0f;
    // Bottom of the decay plot. It is also the divisor that maps dB to height, so it must stay
    // below zero.
    constexpr double floorDb = -90.0;
    constexpr double levelFloorDb = -90.0; // bottom of the shaded level behind the waveforms
    constexpr float pageMargin = 24.0f;
    constexpr float plotLeftMargin = 64.0f; // room for the level labels
    constexpr float plotRightMargin = 18.0f;

    // Built once per report from the font data embedded in the binary, so the text looks the same
    // whatever fonts the machine has.
    struct Fonts
    {
        juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::OpenSansCondensedBold_ttf,
                                                                                (size_t) BinaryData::OpenSansCondensedBold_ttfSize);

        juce::Font withHeight (float height) const { return juce::Font (typeface).withHeight (height); }
    };

    // A tick spacing that puts between four and twelve labels on the axis.
    double niceStep (double span, int maxTicks)
    {
        // Ascending, so the first step that fits is the finest one. A span of 7 s with at most 12
        // ticks rejects 0.5 (14 intervals) and takes 1.0 (7 intervals). Spans over an hour fall
        // through to 600.
        const double steps[] = { 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 30.0, 60.0, 120.0, 300.0 };
        for (auto step : steps)
            if (span / step <= maxTicks)
                return step;
        return 600.0;
    }

    juce::String secondsText (double seconds, double step)
    {
        // Just enough decimals to tell neighbouring labels apart: a step of 0.05 needs two, 0.5
        // needs one, 5 needs none.
        const int decimals = step < 0.1 ? 2 : (step < 1.0 ? 1 : 0);
        return juce::String (seconds, decimals) + " s";
    }

    juce::Rectangle<float> drawPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& title, const Fonts& fonts)
    {
        g.setColour (panelGrey);
        g.fillRoundedRectangle (bounds, cornerRadius);
        // The half-pixel inset keeps the one-pixel outline wholly inside the panel.
        g.setColour (midGrey);
        g.drawRoundedRectangle (bounds.reduced (0.5f), cornerRadius, 1.0f);

        g.setColour (white);
        g.setFont (fonts.withHeight (17.0f));
        g.drawText (title, bounds.reduced (14.0f, 6.0f).removeFromTop (22.0f), juce::Justification::centredLeft);

        // The plot area, with room for the level labels on the left and the time axis below.
        return bounds.withTrimmedLeft (plotLeftMargin).withTrimmedRight (plotRightMargin).withTrimmedTop (32.0f).withTrimmedBottom (26.0f);
    }

    void drawTimeAxis (juce::Graphics& g, juce::Rectangle<float> plot, double durationSeconds, const Fonts& fonts)
    {
        // An empty timeline has no scale, and the positions below divide by the duration.
        if (! (durationSeconds > 0.0))
            return;

        const double step = niceStep (durationSeconds, 12);
        g.setFont (fonts.withHeight (13.0f));

        // Adding the step repeatedly gathers rounding error; the small allowance keeps the last
        // label when t lands a hair past the duration.
        for (double t = 0.0; t <= durationSeconds + 1.0e-9; t += step)
        {
            const float x = plot.getX() + (float) (t / durationSeconds) * plot.getWidth();
            g.setColour (midGrey.withAlpha (0.6f));
            g.drawVerticalLine ((int) x, plot.getY(), plot.getBottom());
            g.setColour (lightGrey);
            g.drawText (secondsText (t, step), juce::Rectangle<float> (x - 40.0f, plot.getBottom() + 4.0f, 80.0f, 18.0f), juce::Justification::centred);
        }
    }

    // One lane per channel; each pixel column shows the min/max of the samples under it.
    void drawWaveform (juce::Graphics& g, juce::Rectangle<float> plot, const WaveformSummary& audio, juce::Colour colour, const Fonts& fonts)
    {
        const int channels = audio.getNumChannels();
        // The smaller of the two widths, so the loop neither reads past the summary nor paints
        // beyond the plot.
        const int columns = std::min ((int) plot.getWidth(), audio.getNumColumns());
        if (channels == 0 || columns <= 0)
            return;

        const float laneHeight = plot.getHeight() / (float) channels;

        for (int channel = 0; channel < channels; ++channel)
        {
            // Lanes split the plot's height evenly, with 3 pixels trimmed above and below so that
            // neighbouring channels do not touch.
            const auto lane = plot.withY (plot.getY() + laneHeight * (float) channel).withHeight (laneHeight).reduced (0.0f, 3.0f);
            const float centre = lane.getCentreY();
            const float halfHeight = lane.getHeight() * 0.5f;

            g.setColour (midGrey);
            g.drawHorizontalLine ((int) centre, lane.getX(), lane.getRight());

            g.setColour (lightGrey);
            g.setFont (fonts.withHeight (13.0f));
            const juce::String name = channels == 1 ? "mono" : (channel == 0 ? "L" : "R");
            g.drawText (name, juce::Rectangle<float> (plot.getX() - 58.0f, centre - 9.0f, 50.0f, 18.0f), juce::Justification::centredRight);

            for (int column = 0; column < columns; ++column)
            {
                const auto& summary = audio.get (channel, column);
                // With nothing gathered for this column only the centre line shows.
                if (! summary.any)
                    continue;

                const float low = summary.low, high = summary.high;
                const float x = plot.getX() + (float) column;

                // Behind the waveform its peak level in dB, so a quiet tail still shows.
                const float peak = std::max (std::abs (low), std::abs (high));
                if (peak > 0.0f)
                {
                    // Maps -90..0 dB to 0..1. A peak of 0.001 is -60 dB and fills a third of the
                    // half lane, where the waveform itself would cover a thousandth of it. The
                    // peak test above keeps zero out of the logarithm.
                    const auto level = (float) juce::jlimit (0.0, 1.0, (20.0 * std::log10 ((double) peak) - levelFloorDb) / -levelFloorDb);
                    g.setColour (colour.withAlpha (0.3f));
                    g.fillRect (juce::Rectangle<float> (x, centre - level * halfHeight, 1.0f, std::max (1.0f, 2.0f * level * halfHeight)));
                }

                // Y grows downwards, so the high value gives the top edge. Samples beyond full
                // scale are clamped to stay inside their lane, and the minimum height of one pixel
                // keeps near-silence visible as a line.
                const float top = centre - juce::jlimit (-1.0f, 1.0f, high) * halfHeight;
                const float bottom = centre - juce::jlimit (-1.0f, 1.0f, low) * halfHeight;
                g.setColour (colour);
                g.fillRect (juce::Rectangle<float> (x, top, 1.0f, std::max (1.0f, bottom - top)));
            }
        }
    }

    void drawTailMarker (juce::Graphics& g, juce::Rectangle<float> plot, juce::int64 tailStart, juce::int64 timelineSamples, const Fonts& fonts)
    {
        // A negative start is findTailStart's answer for an input with no usable peak, so there is
        // no position to mark.
        if (tailStart < 0 || timelineSamples <= 0)
            return;

        const float x = plot.getX() + plot.getWidth() * (float) tailStart / (float) timelineSamples;
        const float dashes[] = { 5.0f, 4.0f };
        g.setColour (white.withAlpha (0.8f));
        g.drawDashedLine (juce::Line<float> (x, plot.getY(), x, plot.getBottom()), dashes, 2, 1.0f);
        g.setFont (fonts.withHeight (13.0f));
        g.drawText ("tail", juce::Rectangle<float> (x + 4.0f, plot.getY(), 60.0f, 16.0f), juce::Justification::centredLeft);
    }

    void drawDecay (juce::Graphics& g, juce::Rectangle<float> plot, const DecayMeasurement& decay, const ReportText& text, const Fonts& fonts)
    {
        // Maps 0 dB to the top of the plot and the floor to the bottom: -45 / -90 = 0.5 is halfway
        // down. Levels outside that range are clamped to the nearer edge.
        const auto yFor = [&] (double db)
        { return plot.getY() + (float) (juce::jlimit (floorDb, 0.0, db) / floorDb) * plot.getHeight(); };

        g.setFont (fonts.withHeight (13.0f));
        for (double db = 0.0; db >= floorDb; db -= 10.0)
        {
            const float y = yFor (db);
            g.setColour (midGrey.withAlpha (0.6f));
            g.drawHorizontalLine ((int) y, plot.getX(), plot.getRight());
            g.setColour (lightGrey);
            g.drawText (juce::String ((int) db) + " dB", juce::Rectangle<float> (plot.getX() - 62.0f, y - 9.0f, 54.0f, 18.0f), juce::Justification::centredRight);
        }

        const int length = (int) decay.curveDb.size();
        // Uses the curve's own rate, which is a separate field from the audio's sample rate. This
        // axis counts from the curve's first sample, unlike the waveform panels, which count from
        // the start of the render.
        const double duration = (double) length / decay.curveRate;
        drawTimeAxis (g, plot, duration, fonts);

        juce::String headline, detail;

        // Two points are the least that make a line, and the curve is indexed further down, so an
        // empty one has to be caught here.
        if (decay.tailStart < 0 || length < 2)
        {
            headline = "No tail to measure";
            detail = decay.tailStart < 0 ? "the input is silent" : "the render ends where the input does (--tail 0)";
        }
        else
        {
            const auto& fit = decay.fit;

            // The part of the curve the line was fitted to.
            if (fit.valid)
            {
                // The fit's times count from the curve's first sample, as this plot's axis does,
                // so dividing by the duration gives the fraction of the width.
                const float x0 = plot.getX() + plot.getWidth() * (float) (fit.fitStartSeconds / duration);
                const float x1 = plot.getX() + plot.getWidth() * (float) (fit.fitEndSeconds / duration);
                g.setColour (white.withAlpha (0.07f));
                g.fillRect (juce::Rectangle<float> (x0, plot.getY(), std::max (1.0f, x1 - x0), plot.getHeight()));
            }

            juce::Path curve;
            const int columns = (int) plot.getWidth();
            // Runs to columns inclusive, so the last point is the curve's last sample at the
            // plot's right edge.
            for (int column = 0; column <= columns; ++column)
            {
                // The product needs 64 bits: column 1000 of a curve with 3,000,001 values gives
                // 3,000,000,000, which is too large for an int. Taking one value per column is
                // enough because the curve only falls and has no peaks to miss.
                const int index = std::min (length - 1, (int) ((juce::int64) column * (length - 1) / std::max (1, columns)));
                const double db = decay.curveDb[(size_t) index];
                const float x = plot.getX() + (float) column;
                // Silence at the end of the tail reads -infinity, which is drawn along the bottom.
                const float y = std::isfinite (db) ? yFor (db) : plot.getBottom();
                if (column == 0)
                    curve.startNewSubPath (x, y);
                else
                    curve.lineTo (x, y);
            }
            g.setColour (red);
            g.strokePath (curve, juce::PathStrokeType (2.0f));

            // A valid fit has a slope below zero, so the division here is defined. With an
            // intercept of 0 dB and a slope of -30 dB/s the line reaches -90 dB after 3 s; a
            // shorter curve ends it sooner.
            if (fit.valid)
            {
                // The fitted line, drawn until it leaves the plot.
                const double endSeconds = std::min (duration, (floorDb - fit.interceptDb) / fit.slopeDbPerSecond);
                const float dashes[] = { 8.0f, 5.0f };
                g.setColour (white);
                // Starts at the intercept, the line's own level at time 0, which need not match
                // the curve's 0 dB there because the first 5 dB are left out of the fit.
                g.drawDashedLine (juce::Line<float> (plot.getX(), yFor (fit.interceptDb), plot.getX() + plot.getWidth() * (float) (endSeconds / duration), yFor (fit.interceptDb + fit.slopeDbPerSecond * endSeconds)),
                                  dashes,
                                  2,
                                  1.5f);

                headline = "RT60 " + juce::String (fit.rt60Seconds, fit.rt60Seconds < 10.0 ? 2 : 1) + " s";
                detail = fit.method + ": line fitted from -5 to " + (fit.method == "T30" ? "-35" : "-25")
                         + " dB, extrapolated to -60 dB";
            }
            else
            {
                // Reached when the T20 fit has failed as well, hence the 25 dB in the text.
                headline = "RT60 not measurable";
                detail = "the tail does not fall by 25 dB; render a longer tail (--tail)";
            }
        }

        // Sits in the top right corner, which a falling curve tends to leave free, and is painted
        // after the curve so the text stays readable where they do meet.
        auto box = juce::Rectangle<float> (plot.getRight() - 380.0f, plot.getY() + 10.0f, 370.0f, 92.0f);
        g.setColour (darkGrey.withAlpha (0.9f));
        g.fillRoundedRectangle (box, cornerRadius);
        g.setColour (midGrey);
        g.drawRoundedRectangle (box, cornerRadius, 1.0f);
        box = box.reduced (14.0f, 8.0f);
        g.setColour (white);
        g.setFont (fonts.withHeight (30.0f));
        // Each removeFromTop takes its row off the box, so the order of these calls is the order
        // of the rows.
        g.drawText (headline, box.removeFromTop (36.0f), juce::Justification::centredLeft);
        g.setColour (lightGrey);
        g.setFont (fonts.withHeight (14.0f));
        g.drawText (detail, box.removeFromTop (18.0f), juce::Justification::centredLeft);
        if (text.decaySetting.isNotEmpty())
            g.drawText ("Decay setting " + text.decaySetting, box.removeFromTop (18.0f), juce::Justification::centredLeft);
    }
}

int waveformColumns()
{
    // 1200 - 2 * 24 - 64 - 18 = 1070, the width of the plot that drawPanel returns for a
    // full-width panel. A change to the horizontal layout there must be repeated here, or the
    // waveforms end short of the time axis or get cut off.
    return (int) ((float) reportWidth - 2.0f * pageMargin - plotLeftMargin - plotRightMargin);
}

juce::MemoryBlock drawReportPng (const WaveformSummary& input,
                                 const WaveformSummary& output,
                                 juce::int64 timeline,
                                 const DecayMeasurement& decay,
                                 const ReportText& text)
{
    // The framework's FreeType typefaces share one library and one lazily made
    // list, neither safe to use from two threads at once: a batch's workers
    // draw their reports one at a time (a few milliseconds each).
    static std::mutex drawing;
    // Taken before the fonts are made, since creating the typeface already touches the shared
    // library, and held until after they are destroyed on return.
    const std::scoped_lock lock (drawing);
    const Fonts fonts;
    juce::Image image (juce::Image::RGB, reportWidth, reportHeight, true, juce::SoftwareImageType());

    {
        // The inner block ends the graphics context before the image is encoded, so all drawing is
        // finished by then.
        juce::Graphics g (image);
        g.fillAll (darkGrey);

        // What is left of the page; each removeFromTop below shortens it. Of its 868 pixels, the
        // header, gaps and two waveform panels take 500, and the decay panel gets the remaining
        // 368.
        auto area = image.getBounds().toFloat().reduced (pageMargin, 16.0f);

        auto header = area.removeFromTop (64.0f);
        g.setColour (white);
        g.setFont (fonts.withHeight (28.0f));
        g.drawText ("Velmora render report", header.removeFromTop (34.0f), juce::Justification::centredLeft);
        g.setColour (lightGrey);
        g.setFont (fonts.withHeight (16.0f));
        g.drawText (text.inputName + "  >  " + text.outputName + "     " + text.selection + "     " + text.formatSummary,
                    header,
                    juce::Justification::centredLeft,
                    true);

        // Both waveform panels use this one duration and the same timeline length, so their axes
        // and tail markers line up vertically.
        const double duration = (double) timeline / decay.sampleRate;

        area.removeFromTop (8.0f);
        auto inputPlot = drawPanel (g, area.removeFromTop (200.0f), "Input  (shaded: peak level, 0 to -90 dBFS)", fonts);
        // Painted from back to front: grid lines, then the waveform over them, then the tail
        // marker on top. The output panel keeps the same order.
        drawTimeAxis (g, inputPlot, duration, fonts);
        drawWaveform (g, inputPlot, input, lightGrey, fonts);
        drawTailMarker (g, inputPlot, decay.tailStart, timeline, fonts);

        area.removeFromTop (14.0f);
        auto outputPlot = drawPanel (g, area.removeFromTop (200.0f), "Output  (shaded: peak level, 0 to -90 dBFS)", fonts);
        drawTimeAxis (g, outputPlot, duration, fonts);
        drawWaveform (g, outputPlot, output, red, fonts);
        drawTailMarker (g, outputPlot, decay.tailStart, timeline, fonts);

        area.removeFromTop (14.0f);
        auto decayPlot = drawPanel (g, area, "Energy decay of the tail (Schroeder integration)", fonts);
        drawDecay (g, decayPlot, decay, text, fonts);
    }

    juce::MemoryBlock png;
    juce::MemoryOutputStream stream (png, false);
    juce::PNGImageFormat().writeImageToStream (image, stream);
    // The stream can grow the block beyond the bytes written; flushing trims it to the real size,
    // which has to happen before the block is returned.
    stream.flush();
    return png;
}
}
