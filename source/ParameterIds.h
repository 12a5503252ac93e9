/*
 * Gives each parameter string one named constant and gathers the constants in an array, so code
 * such as the processor's listener registration can loop over them without spelling an ID again.
 */
#pragma once

#include <iterator>

// String IDs of the fourteen parameters, in host index order. They key presets,
// saved state and the editor's sliders, so they never change.
namespace ParameterIds
{
inline constexpr const char* dryLevel = "dryLevel";
inline constexpr const char* earlyLevel = "earlyLevel";
inline constexpr const char* earlySendLevel = "earlySendLevel";
inline constexpr const char* lateLevel = "lateLevel";
inline constexpr const char* stereoWidth = "stereoWidth";
inline constexpr const char* earlyDamping = "earlyDamping";
inline constexpr const char* earlyRoomSize = "earlyRoomSize";
inline constexpr const char* lateDamping = "lateDamping";
inline constexpr const char* lateDiffusion = "lateDiffusion";
inline constexpr const char* latePredelay = "latePredelay";
inline constexpr const char* lateRoomSize = "lateRoomSize";
inline constexpr const char* lateDecay = "lateDecay";
inline constexpr const char* lateSpin = "lateSpin";
inline constexpr const char* lateWander = "lateWander";

// The length is deduced from the entries, so the assertion below stops the build when one is added
// without raising count; it compares numbers only and would not notice a wrong order.
inline constexpr const char* all[] = { dryLevel, earlyLevel, earlySendLevel, lateLevel, stereoWidth, earlyDamping, earlyRoomSize, lateDamping, lateDiffusion, latePredelay, lateRoomSize, lateDecay, lateSpin, lateWander };
inline constexpr int count = 14;
static_assert (std::size (all) == count, "every parameter is listed once, in host order");
}
