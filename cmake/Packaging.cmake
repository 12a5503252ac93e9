# Install rules and the Debian package. Destinations are relative to the
# install prefix (/usr for the package), so other parts of the build may add
# their own install() rules (preset files, say) and the package takes them too.
#   cmake --build build/release --target package   ->  velmora_<version>_amd64.deb

set(VELMORA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(VELMORA_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
set(VELMORA_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VELMORA_COMPANY_NAME} <${VELMORA_COMPANY_EMAIL}>")

get_target_property(velmora_vst3_bundle Velmora_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
get_target_property(velmora_lv2_bundle Velmora_LV2 JUCE_PLUGIN_ARTEFACT_FILE)

install(DIRECTORY ${velmora_vst3_bundle} DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY ${velmora_lv2_bundle} DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
install(PROGRAMS $<TARGET_FILE:Velmora_Standalone> DESTINATION bin RENAME velmora)
install(TARGETS velmora-render RUNTIME DESTINATION bin)

# install(DIRECTORY) and install(PROGRAMS) do not strip: the plug-in modules and
# the application are stripped here when the install asks for it (cpack does).
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
        file(GLOB_RECURSE modules \"\${root}/lib/vst3/Velmora.vst3/*.so\" \"\${root}/lib/lv2/Velmora.lv2/*.so\")
        foreach(file IN LISTS modules ITEMS \"\${root}/bin/velmora\" \"\${root}/bin/velmora-render\")
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment --remove-section=.note \"\${file}\")
        endforeach()
    endif()")

# Desktop entry and an icon drawn from the logo's red mark.
file(READ ${CMAKE_SOURCE_DIR}/resources/images/logo.svg.in velmora_logo_svg)
string(REGEX MATCH "<path fill=\"#dc0000\" d=\"([^\"]*)\"" velmora_mark_match "${velmora_logo_svg}")
set(VELMORA_ICON_MARK "${CMAKE_MATCH_1}")
configure_file(${VELMORA_PACKAGING_DIR}/velmora-icon.svg.in ${VELMORA_PACKAGING_OUT}/velmora.svg @ONLY)
install(FILES ${VELMORA_PACKAGING_DIR}/velmora.desktop DESTINATION share/applications)
install(FILES ${VELMORA_PACKAGING_OUT}/velmora.svg DESTINATION share/icons/hicolor/scalable/apps)

# Documentation: Debian's machine-readable copyright file, the changelog and
# the manuals, compressed the way Debian ships them.
configure_file(${VELMORA_PACKAGING_DIR}/copyright.in ${VELMORA_PACKAGING_OUT}/copyright @ONLY)
configure_file(${VELMORA_PACKAGING_DIR}/velmora.1 ${VELMORA_PACKAGING_OUT}/velmora.1 @ONLY)
install(FILES ${VELMORA_PACKAGING_OUT}/copyright ${CMAKE_SOURCE_DIR}/NOTICE DESTINATION share/doc/velmora)

find_program(GZIP_PROGRAM gzip REQUIRED)
find_program(HELP2MAN_PROGRAM help2man)

# CHANGELOG.md in Debian's changelog form: "## VERSION (DATE)" headings,
# "- " items and their indented continuation lines.
file(STRINGS ${CMAKE_SOURCE_DIR}/CHANGELOG.md velmora_changelog_lines)
set(velmora_debian_changelog "")
set(velmora_changelog_trailer "")
foreach(line IN LISTS velmora_changelog_lines)
    if(line MATCHES "^## ([0-9.]+) \\(([0-9-]+)\\)")
        set(version ${CMAKE_MATCH_1})
        execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_2} 12:00" OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE)
        string(APPEND velmora_debian_changelog "${velmora_changelog_trailer}velmora (${version}) unstable; urgency=medium\n\n")
        set(velmora_changelog_trailer "\n -- ${CPACK_PACKAGE_CONTACT}  ${date}\n\n")
    elseif(line MATCHES "^- (.*)")
        string(APPEND velmora_debian_changelog "  * ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  (.*)" AND velmora_changelog_trailer)
        string(APPEND velmora_debian_changelog "    ${CMAKE_MATCH_1}\n")
    endif()
endforeach()
string(APPEND velmora_debian_changelog "${velmora_changelog_trailer}")
if(NOT velmora_debian_changelog MATCHES "^velmora \\(${PROJECT_VERSION}\\)")
    message(WARNING "CHANGELOG.md has no entry for ${PROJECT_VERSION} at the top: the package's changelog will not match its version")
endif()
file(WRITE ${VELMORA_PACKAGING_OUT}/changelog "${velmora_debian_changelog}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md)

set(velmora_compressed
    ${VELMORA_PACKAGING_OUT}/changelog.gz
    ${VELMORA_PACKAGING_OUT}/MANUAL.md.gz
    ${VELMORA_PACKAGING_OUT}/PRESETS.md.gz
    ${VELMORA_PACKAGING_OUT}/velmora.1.gz)
add_custom_command(OUTPUT ${velmora_compressed}
    COMMAND ${GZIP_PROGRAM} -9nc ${VELMORA_PACKAGING_OUT}/changelog > ${VELMORA_PACKAGING_OUT}/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${CMAKE_SOURCE_DIR}/docs/MANUAL.md > ${VELMORA_PACKAGING_OUT}/MANUAL.md.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${CMAKE_SOURCE_DIR}/docs/PRESETS.md > ${VELMORA_PACKAGING_OUT}/PRESETS.md.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${VELMORA_PACKAGING_OUT}/velmora.1 > ${VELMORA_PACKAGING_OUT}/velmora.1.gz
    DEPENDS ${VELMORA_PACKAGING_OUT}/changelog ${CMAKE_SOURCE_DIR}/docs/MANUAL.md ${CMAKE_SOURCE_DIR}/docs/PRESETS.md
            ${VELMORA_PACKAGING_OUT}/velmora.1
    VERBATIM)

# velmora-render(1) from its own --help, so the page never drifts from the tool.
if(HELP2MAN_PROGRAM)
    add_custom_command(OUTPUT ${VELMORA_PACKAGING_OUT}/velmora-render.1.gz
        # A sanitizer build's leak report must not end up in the page or fail the build.
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
                ${HELP2MAN_PROGRAM} --no-info --section=1
                --name=render\ audio\ files\ through\ the\ Velmora\ reverb
                --output=${VELMORA_PACKAGING_OUT}/velmora-render.1 $<TARGET_FILE:velmora-render>
        COMMAND ${GZIP_PROGRAM} -9nf ${VELMORA_PACKAGING_OUT}/velmora-render.1
        DEPENDS velmora-render
        VERBATIM)
    list(APPEND velmora_compressed ${VELMORA_PACKAGING_OUT}/velmora-render.1.gz)
    install(FILES ${VELMORA_PACKAGING_OUT}/velmora-render.1.gz DESTINATION share/man/man1)
else()
    message(WARNING "help2man not found: the package will lack the velmora-render(1) manual page")
endif()
add_custom_target(velmora_package_docs ALL DEPENDS ${velmora_compressed})

install(FILES ${VELMORA_PACKAGING_OUT}/velmora.1.gz DESTINATION share/man/man1)
install(FILES ${VELMORA_PACKAGING_OUT}/changelog.gz ${VELMORA_PACKAGING_OUT}/MANUAL.md.gz ${VELMORA_PACKAGING_OUT}/PRESETS.md.gz
        DESTINATION share/doc/velmora)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/images DESTINATION share/doc/velmora)

# The Debian package. Dependencies come from dpkg-shlibdeps, the version from project().
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${VELMORA_COMPANY_NAME}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo reverb plug-in (VST3, LV2) and standalone application")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELMORA_COMPANY_WEBSITE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The framework opens these with dlopen, so dpkg-shlibdeps cannot see them:
# X11 for every editor window, JACK for the standalone application.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxinerama1, libxrandr2, libxcursor1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libjack-jackd2-0 | libjack0")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_PACKAGE_DESCRIPTION
    "Velmora mixes the dry signal, a pattern of early reflections and a modulated
late reverberation tail. It comes with 35 factory presets, A/B comparison,
undo and redo, and a resizable editor.

This package contains the VST3 and LV2 plug-ins, the standalone application
(JACK or ALSA) and velmora-render, which runs audio files through the reverb
on the command line.")
include(CPack)
