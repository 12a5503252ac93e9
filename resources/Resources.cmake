# Everything the editor and the preset list read is compiled into the module.
juce_add_binary_data(VelmoraData
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/fonts/OpenSansCondensed-Bold.ttf
)
