include_guard(GLOBAL)

# The factory presets in list order, each file with the name the list shows.
# The plug-in embeds the files (Resources.cmake); the JUCE-free tests and the
# late-decay tool read the same files through the generated FactoryPresets.h
# (target velmora_factory_presets), so an edited preset reaches them all.
set(velmora_factory_presets
    "SmallRoom.xml=Small Room"
    "SmallRoomBright.xml=Small Room (Bright)"
    "SmallRoomDark.xml=Small Room (Dark)"
    "SmallRoomDrum.xml=Small Room (Drum)"
    "SmallRoomVocal.xml=Small Room (Vocal)"
    "SmallRoomTiled.xml=Small Room (Tiled)"
    "SmallRoomWooden.xml=Small Room (Wooden)"
    "MediumRoom.xml=Medium Room"
    "MediumRoomBright.xml=Medium Room (Bright)"
    "MediumRoomDark.xml=Medium Room (Dark)"
    "MediumRoomDrum.xml=Medium Room (Drum)"
    "MediumRoomVocal.xml=Medium Room (Vocal)"
    "MediumRoomTiled.xml=Medium Room (Tiled)"
    "MediumRoomWooden.xml=Medium Room (Wooden)"
    "LargeRoom.xml=Large Room"
    "LargeRoomBright.xml=Large Room (Bright)"
    "LargeRoomDark.xml=Large Room (Dark)"
    "LargeRoomDrum.xml=Large Room (Drum)"
    "LargeRoomVocal.xml=Large Room (Vocal)"
    "LargeRoomTiled.xml=Large Room (Tiled)"
    "LargeRoomWooden.xml=Large Room (Wooden)"
    "VeryLargeRoom.xml=Very Large Room"
    "VeryLargeRoomBright.xml=Very Large Room (Bright)"
    "VeryLargeRoomDark.xml=Very Large Room (Dark)"
    "VeryLargeRoomDrum.xml=Very Large Room (Drum)"
    "VeryLargeRoomVocal.xml=Very Large Room (Vocal)"
    "VeryLargeRoomTiled.xml=Very Large Room (Tiled)"
    "VeryLargeRoomWooden.xml=Very Large Room (Wooden)"
    "Shimmer.xml=Shimmer"
    "Live.xml=Live"
    "EchoChamber.xml=Echo Chamber"
    "Tunnel.xml=Tunnel"
    "LongReverb12s.xml=Long Reverb (12s)"
    "LongReverb30s.xml=Long Reverb (30s)"
)

set(velmora_preset_files)
set(velmora_preset_entries)
foreach(entry IN LISTS velmora_factory_presets)
    string(REGEX REPLACE "=.*" "" file "${entry}")
    string(REGEX REPLACE "^[^=]*=" "" name "${entry}")
    set(path ${CMAKE_CURRENT_LIST_DIR}/${file})
    list(APPEND velmora_preset_files ${path})
    file(READ ${path} text)
    string(APPEND velmora_preset_entries "    { \"${name}\", R\"preset(${text})preset\" },\n")
endforeach()
# An edited preset configures again, and the header follows it.
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${velmora_preset_files})

set(velmora_presets_header_dir ${CMAKE_BINARY_DIR}/generated/presets)
file(CONFIGURE OUTPUT ${velmora_presets_header_dir}/FactoryPresets.h CONTENT "// Generated from resources/presets/Presets.cmake: do not edit.
#pragma once

namespace velmora::presets
{
struct FactoryPreset
{
    const char* name;
    const char* xml; // the file's text (its line ends as the compiler reads them)
};

// In list order; the plug-in's entry 0, its default, repeats Medium Room.
inline constexpr FactoryPreset factoryPresets[] = {
@velmora_preset_entries@};
}
" @ONLY)

add_library(velmora_factory_presets INTERFACE)
target_include_directories(velmora_factory_presets INTERFACE ${velmora_presets_header_dir})
