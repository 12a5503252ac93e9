# Everything the editor and the preset list read is compiled into the module.
juce_add_binary_data(VelmoraData
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/fonts/OpenSansCondensed-Bold.ttf
        # Factory presets last, in list order (the generated name table follows this order).
        ${CMAKE_CURRENT_LIST_DIR}/presets/SmallRoom.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/SmallRoomBright.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/SmallRoomDark.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/SmallRoomDrum.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/SmallRoomVocal.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/SmallRoomTiled.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/SmallRoomWooden.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/MediumRoom.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/MediumRoomBright.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/MediumRoomDark.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/MediumRoomDrum.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/MediumRoomVocal.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/MediumRoomTiled.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/MediumRoomWooden.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/LargeRoom.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/LargeRoomBright.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/LargeRoomDark.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/LargeRoomDrum.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/LargeRoomVocal.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/LargeRoomTiled.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/LargeRoomWooden.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/VeryLargeRoom.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/VeryLargeRoomBright.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/VeryLargeRoomDark.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/VeryLargeRoomDrum.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/VeryLargeRoomVocal.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/VeryLargeRoomTiled.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/VeryLargeRoomWooden.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/Shimmer.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/Live.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/EchoChamber.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/Tunnel.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/LongReverb12s.xml
        ${CMAKE_CURRENT_LIST_DIR}/presets/LongReverb30s.xml
)
