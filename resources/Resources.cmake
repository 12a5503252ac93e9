# Everything the editor and the preset list read is compiled into the module.

# The logo is lettered with the maker's name of this build.
include(${CMAKE_CURRENT_LIST_DIR}/images/Logo.cmake)
velmora_configure_logo("${VELMORA_COMPANY_NAME}" ${CMAKE_BINARY_DIR}/resources/logo.svg)

include(${CMAKE_CURRENT_LIST_DIR}/presets/Presets.cmake)

set(velmora_resource_files
        # Editor resources first, in the order of the generated name table.
        ${CMAKE_BINARY_DIR}/resources/logo.svg
        ${CMAKE_CURRENT_LIST_DIR}/images/VST_Compatible_Logo_Steinberg_with_TM_negative.svg
        ${CMAKE_CURRENT_LIST_DIR}/fonts/OpenSansCondensed-Bold.ttf
        ${CMAKE_CURRENT_LIST_DIR}/images/info.svg
        ${CMAKE_CURRENT_LIST_DIR}/images/parameter_damping.svg
        ${CMAKE_CURRENT_LIST_DIR}/images/parameter_decay.svg
        ${CMAKE_CURRENT_LIST_DIR}/images/parameter_diffusion.svg
        ${CMAKE_CURRENT_LIST_DIR}/images/parameter_level.svg
        ${CMAKE_CURRENT_LIST_DIR}/images/parameter_predelay.svg
        ${CMAKE_CURRENT_LIST_DIR}/images/parameter_room_size.svg
        ${CMAKE_CURRENT_LIST_DIR}/images/parameter_spin.svg
        ${CMAKE_CURRENT_LIST_DIR}/images/parameter_stereo.svg
        ${CMAKE_CURRENT_LIST_DIR}/images/parameter_wander.svg
        ${CMAKE_CURRENT_LIST_DIR}/images/redo.svg
        ${CMAKE_CURRENT_LIST_DIR}/images/undo.svg
        # Factory presets last, in list order (the generated name table follows this order).
        ${velmora_preset_files}
)

juce_add_binary_data(VelmoraData
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${velmora_resource_files})

# The framework's rule encodes the files again only when their list changes;
# with the files themselves as dependencies an edited preset reaches the module.
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_VelmoraData/JuceLibraryCode/BinaryData1.cpp
    APPEND DEPENDS ${velmora_resource_files})
