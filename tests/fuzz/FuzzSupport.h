#pragma once

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// What the fuzz targets share: the framework set up once per process, a
// reader over the fuzzer's bytes and the way a broken invariant is reported.
namespace fuzz
{
// The processor's parameter state and preset list need a message manager.
// The fuzzer owns main, so the framework is shut down from an exit handler.
// Exit handlers and static objects are undone in reverse order of creation,
// and the framework's own statics (the list of objects deleted at shutdown,
// the timer thread's leak counters) come into being with the first timer; one
// is started before the handler is registered, so they are still alive when
// it runs.
inline void initialiseFramework()
{
    static const bool initialised = []
    {
        struct Idle : juce::Timer
        {
            void timerCallback() override {}
        } timer;

        juce::initialiseJuce_GUI();
        timer.startTimer (1000);
        timer.stopTimer();
        std::atexit ([]
                     { juce::shutdownJuce_GUI(); });
        return true;
    }();
    (void) initialised;
}

// A broken invariant is a fault like a crash: the fuzzer keeps the input.
[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "invariant broken: %s\n", what);
    std::fflush (stderr);
    std::abort();
}

// Reads the fuzzer's bytes front to back; past the end every read is zero,
// so any input is a complete script.
class ByteReader
{
public:
    ByteReader (const uint8_t* d, size_t n)
        : data (d), size (n) {}

    bool empty() const noexcept { return pos >= size; }
    size_t remaining() const noexcept { return empty() ? 0 : size - pos; }

    uint8_t byte() noexcept { return empty() ? 0 : data[pos++]; }

    uint16_t u16() noexcept
    {
        const auto low = byte();
        return (uint16_t) (low | byte() << 8);
    }

    uint32_t u32() noexcept
    {
        const uint32_t low = u16();
        return low | (uint32_t) u16() << 16;
    }

    float rawFloat() noexcept
    {
        const auto bits = u32();
        float f;
        std::memcpy (&f, &bits, sizeof f);
        return f;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};
}
