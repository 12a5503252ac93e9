# The plug-in: one shared-code target (`Velmora`) that the VST3, LV2 and
# Standalone wrappers, the tools, the tests and the benchmarks all link.

juce_add_plugin(Velmora
    PRODUCT_NAME "Velmora"
    VERSION ${PROJECT_VERSION}
    COMPANY_NAME "${VELMORA_COMPANY_NAME}"
    COMPANY_WEBSITE "${VELMORA_COMPANY_WEBSITE}"
    COMPANY_EMAIL "${VELMORA_COMPANY_EMAIL}"
    PLUGIN_MANUFACTURER_CODE "${VELMORA_MANUFACTURER_CODE}"
    PLUGIN_CODE "${VELMORA_PLUGIN_CODE}"
    FORMATS VST3 LV2 Standalone
    LV2URI "${VELMORA_LV2_URI}"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx Reverb
    COPY_PLUGIN_AFTER_BUILD FALSE)

include(${CMAKE_SOURCE_DIR}/resources/Resources.cmake)

# Where tools/ writes the factory presets as VST3 preset files (the LV2 presets
# go into the bundle itself).
set(VELMORA_VST3_PRESETS_DIR ${CMAKE_BINARY_DIR}/presets/VST3)

target_sources(Velmora PRIVATE
    ${CMAKE_SOURCE_DIR}/source/ParameterLayout.cpp
    ${CMAKE_SOURCE_DIR}/source/PluginProcessor.cpp
    ${CMAKE_SOURCE_DIR}/source/VelmoraParameter.cpp
    ${CMAKE_SOURCE_DIR}/source/ReverbEngine.cpp
    ${CMAKE_SOURCE_DIR}/source/PresetManager.cpp
    ${CMAKE_SOURCE_DIR}/source/ABStateManager.cpp
    ${CMAKE_SOURCE_DIR}/source/SavedState.cpp
    ${CMAKE_SOURCE_DIR}/source/gui/CustomLookAndFeel.cpp
    ${CMAKE_SOURCE_DIR}/source/gui/SectionLayout.cpp
    ${CMAKE_SOURCE_DIR}/source/gui/SliderComponent.cpp
    ${CMAKE_SOURCE_DIR}/source/gui/OutputSection.cpp
    ${CMAKE_SOURCE_DIR}/source/gui/EarlySection.cpp
    ${CMAKE_SOURCE_DIR}/source/gui/LateSection.cpp
    ${CMAKE_SOURCE_DIR}/source/gui/LogoComponent.cpp
    ${CMAKE_SOURCE_DIR}/source/gui/AboutDialog.cpp
    ${CMAKE_SOURCE_DIR}/source/gui/UndoComponent.cpp
    ${CMAKE_SOURCE_DIR}/source/gui/PresetComponent.cpp
    ${CMAKE_SOURCE_DIR}/source/gui/ABToggleComponent.cpp
    ${CMAKE_SOURCE_DIR}/source/gui/HeaderSection.cpp
    ${CMAKE_SOURCE_DIR}/source/gui/PluginEditor.cpp
)

target_include_directories(Velmora PUBLIC ${CMAKE_SOURCE_DIR}/source)

# The standalone application is our own, around the framework's window and
# plug-in holder. Its sources and the switch that drops the framework's
# default application belong to the Standalone wrapper only: the framework's
# standalone client is compiled into that target, not into the shared code.
set(VELMORA_STANDALONE_SOURCES
    ${CMAKE_SOURCE_DIR}/source/standalone/AudioDeviceWatcher.cpp
    ${CMAKE_SOURCE_DIR}/source/standalone/DeviceBar.cpp
    ${CMAKE_SOURCE_DIR}/source/standalone/QuitSignals.cpp
    ${CMAKE_SOURCE_DIR}/source/standalone/StandaloneWindow.cpp
    ${CMAKE_SOURCE_DIR}/source/standalone/StandaloneApp.cpp)
target_sources(Velmora_Standalone PRIVATE ${VELMORA_STANDALONE_SOURCES})
target_compile_definitions(Velmora_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
target_link_libraries(Velmora_Standalone PRIVATE juce::juce_recommended_warning_flags)
if(VELMORA_WERROR)
    set_source_files_properties(${VELMORA_STANDALONE_SOURCES} PROPERTIES COMPILE_OPTIONS -Werror)
endif()

target_compile_definitions(Velmora
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        # The standalone application plays through ALSA or JACK.
        JUCE_ALSA=1
        JUCE_JACK=1
        # Tests and tools host the built bundles with the same JUCE build.
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JucePlugin_LV2URI="${VELMORA_LV2_URI}"
        VELMORA_COMPANY_NAME="${VELMORA_COMPANY_NAME}"
        VELMORA_COMPANY_WEBSITE="${VELMORA_COMPANY_WEBSITE}"
        VELMORA_COMPANY_EMAIL="${VELMORA_COMPANY_EMAIL}")

target_link_libraries(Velmora
    PUBLIC
        VelmoraData
        velmora_dsp
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_gui_extra
        FLAC vorbis vorbisenc vorbisfile ogg
    PUBLIC
        juce::juce_recommended_config_flags)

target_link_libraries(Velmora PRIVATE juce::juce_recommended_warning_flags)

# Warnings as errors on our own sources only: JUCE's module sources, compiled
# into the same target, are not ours to fix.
if(VELMORA_WERROR)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL velmora_enable_werror)
endif()

function(velmora_enable_werror)
    get_target_property(sources Velmora SOURCES)
    foreach(source IN LISTS sources)
        if(source MATCHES "^${CMAKE_SOURCE_DIR}/source/")
            set_property(SOURCE ${source} TARGET_DIRECTORY Velmora APPEND PROPERTY COMPILE_OPTIONS -Werror)
        endif()
    endforeach()
endfunction()

# Links a tool, test or benchmark against the shared code without compiling
# JUCE again: the modules' sources stay private to `Velmora`, only their
# include paths and definitions are copied.
function(velmora_link_shared_code target)
    target_link_libraries(${target} PRIVATE Velmora)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Velmora,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Velmora,COMPILE_DEFINITIONS>)
endfunction()
