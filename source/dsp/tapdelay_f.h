#pragma once

namespace velmora::dsp
{
// Delay line read at many ages at once; the early reflections keep one per
// channel. The write position runs backwards, so the sample written k calls ago
// sits at index + k (wrapped once).
class tapdelay_f
{
public:
    tapdelay_f() = default;
    virtual ~tapdelay_f();

    tapdelay_f (const tapdelay_f&) = delete;
    tapdelay_f& operator= (const tapdelay_f&) = delete;

    virtual void setSampleRate (float hz) { sampleRate = hz; }
    virtual float getSampleRate() const { return sampleRate; }
    virtual void clear();

    // Returns the sample written `size` calls earlier; a line that was never
    // sized passes its input through.
    virtual float process (float x)
    {
        if (size == 0)
            return x;
        if (--index < 0)
            index += size;
        int p = index;
        if (p >= size)
            p -= size;
        const float y = buffer[p];
        buffer[p] = x;
        return y;
    }

    virtual void setPrimeLengths (bool on) { primeLengths = on; }
    virtual bool getPrimeLengths() const { return primeLengths; }
    virtual int msToSamples (float ms) const;

    // 0 <= k < size. One subtraction, not %: runs per reflection per sample.
    float tap (int k) const noexcept
    {
        int q = index + k;
        if (q >= size)
            q -= size;
        return buffer[q];
    }

    // Keeps history: on growth every sample ages by the extra length, on a
    // shrink the newest n keep their ages. n < 1 is ignored; within the
    // reserved capacity nothing is allocated.
    void resize (int n);
    // Memory for a line of n samples; the line itself stays as it is.
    void reserve (int n);
    // As resize followed by clear, but the old samples are zeroed only as the
    // reads reach them: prepareReads must run before every run of writes.
    void resizeSilentLazily (int n);
    // Before a run of count writes after resizeSilentLazily, each followed (a
    // block of writes at a time) by reads at the ages delays[k] + j, j below
    // the block length.
    void prepareReads (int count, const float* delays, int tapCount) noexcept;

    float* buffer = nullptr;
    int capacity = 0;
    float sampleRate = 48000.0f;
    int size = 0;
    int index = 0; // position of the newest sample
    int written = -1; // writes since resizeSilentLazily; -1: nothing stale
    int restartIndex = 0; // index at that restart
    bool primeLengths = false;
};
}
