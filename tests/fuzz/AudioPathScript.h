#pragma once

#include "FuzzSupport.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// The byte language of the audio-path fuzz target, shared with the seed
// writer. A script is a sequence of steps; each step is an opcode byte (taken
// modulo the number of opcodes) and its operands, little-endian:
//   setNormalised  index:u8 value:V    the host's normalised road (VST3)
//   setPlain       index:u8 value:V    a value in the parameter's unit (LV2 ports)
//   process        size:u16 signal:S   one block, size modulo 8193
//   prepare        rate:u16 block:u16  8 kHz + rate/65535 of the way to 768 kHz
//   layout         stereo:u8           release, switch the input bus, prepare again
//   release
//   loadPreset     index:u8            modulo the number of presets
//   switchAB
// V is a selector byte: below 16 one of specialValues, otherwise four bytes
// of raw float bits follow. S is a kind byte and, for the kinds that need it,
// a V (level) or u8 (period, seed).
namespace fuzz::script
{
enum Op : uint8_t
{
    setNormalised,
    setPlain,
    process,
    prepare,
    layout,
    release,
    loadPreset,
    switchAB,
    opCount
};

enum Signal : uint8_t
{
    silence,
    noise, // seed:u8, full scale
    square, // half period:u8 + 1, full scale
    dc, // level:V
    specials, // specialValues in turn
    raw, // the following bytes as raw float bits, cycled
    signalCount
};

inline constexpr int maxBlockSize = 8192;
inline constexpr double minRate = 8000.0;
inline constexpr double maxRate = 768000.0;

// Selector values below this pick from the table.
inline constexpr uint8_t specialCount = 16;

inline float specialValue (uint8_t index)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const float table[specialCount] = {
        nan,
        -nan,
        inf,
        -inf,
        1.0e30f,
        -1.0e30f,
        std::numeric_limits<float>::max(),
        std::numeric_limits<float>::lowest(),
        std::numeric_limits<float>::denorm_min(),
        -1.0e-40f,
        0.0f,
        -0.0f,
        1.0f,
        -1.0f,
        0.5f,
        2.0f
    };
    return table[index % specialCount];
}

inline float value (ByteReader& in)
{
    const auto selector = in.byte();
    return selector < specialCount ? specialValue (selector) : in.rawFloat();
}

// Input samples keep NaN, infinities and subnormals, but stay within
// +-1e30: beyond that the mix of a few full-scale paths may overflow to
// infinity by plain arithmetic, which says nothing about the plug-in.
inline float sample (float v)
{
    constexpr float limit = 1.0e30f;
    return std::isfinite (v) ? (v > limit ? limit : (v < -limit ? -limit : v)) : v;
}

inline double rate (uint16_t code) { return minRate + (maxRate - minRate) * code / 65535.0; }

// Fills channel ch of a block; `in` supplies the operands, read once per block.
inline void fill (std::vector<float>& left, std::vector<float>& right, ByteReader& in)
{
    const auto kind = (Signal) (in.byte() % signalCount);
    const auto n = left.size();

    switch (kind)
    {
        case silence:
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            break;
        case noise:
        {
            uint32_t state = 0x9e3779b9u ^ in.byte();
            for (size_t i = 0; i < n; ++i)
            {
                state = state * 1664525u + 1013904223u;
                left[i] = (float) (int32_t) state / 2147483648.0f;
                state = state * 1664525u + 1013904223u;
                right[i] = (float) (int32_t) state / 2147483648.0f;
            }
            break;
        }
        case square:
        {
            const size_t half = (size_t) in.byte() + 1;
            for (size_t i = 0; i < n; ++i)
                left[i] = right[i] = (i / half) % 2 == 0 ? 1.0f : -1.0f;
            break;
        }
        case dc:
        {
            const float level = sample (value (in));
            std::fill (left.begin(), left.end(), level);
            std::fill (right.begin(), right.end(), -level);
            break;
        }
        case specials:
            for (size_t i = 0; i < n; ++i)
            {
                left[i] = sample (specialValue ((uint8_t) i));
                right[i] = sample (specialValue ((uint8_t) (i * 7 + 3)));
            }
            break;
        case raw:
        {
            std::vector<float> pattern;
            for (size_t i = 0; i < 64 && in.remaining() >= 4; ++i)
                pattern.push_back (sample (in.rawFloat()));
            if (pattern.empty())
                pattern.push_back (0.0f);
            for (size_t i = 0; i < n; ++i)
            {
                left[i] = pattern[i % pattern.size()];
                right[i] = pattern[(i + 1) % pattern.size()];
            }
            break;
        }
        case signalCount:
            break;
    }
}

// Writing scripts, for the seed corpus.
class Writer
{
public:
    std::vector<uint8_t> bytes;

    Writer& op (Op o) { return u8 (o); }
    Writer& u8 (uint8_t v)
    {
        bytes.push_back (v);
        return *this;
    }
    Writer& u16 (uint16_t v) { return u8 ((uint8_t) v).u8 ((uint8_t) (v >> 8)); }
    Writer& special (uint8_t index) { return u8 (index); }
    Writer& rawFloat (float f)
    {
        uint32_t bits;
        std::memcpy (&bits, &f, sizeof bits);
        return u8 (0xff).u16 ((uint16_t) bits).u16 ((uint16_t) (bits >> 16));
    }

    Writer& setNormalised (uint8_t index, float v) { return op (Op::setNormalised).u8 (index).rawFloat (v); }
    Writer& setPlain (uint8_t index, float v) { return op (Op::setPlain).u8 (index).rawFloat (v); }
    Writer& setSpecial (uint8_t index, uint8_t special) { return op (Op::setNormalised).u8 (index).special (special); }
    Writer& block (uint16_t size, Signal s, uint8_t operand = 0)
    {
        op (Op::process).u16 (size).u8 (s);
        return s == noise || s == square || s == dc ? u8 (operand) : *this;
    }
    Writer& prepareAt (double hz, uint16_t blockSize)
    {
        const auto code = (uint16_t) std::lround ((hz - minRate) / (maxRate - minRate) * 65535.0);
        return op (Op::prepare).u16 (code).u16 (blockSize);
    }
};
}
