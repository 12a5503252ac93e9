# Letters the logo with the maker's name of this build: the glyph outlines come
# from the embedded typeface (LogoGlyphs.cmake, made by make_artwork.py), so the
# word mark needs no font at run time and follows VELMORA_COMPANY_NAME.
#
# Layout in font units (2048 per em, y down, baseline 0): the red mark, then the
# maker's name in white, a word space, and "Velmora" in red. The whole line is
# scaled to fit the fixed view box, left-aligned and centred vertically.

include(${CMAKE_CURRENT_LIST_DIR}/LogoGlyphs.cmake)

set(VELMORA_LOGO_MARK_WIDTH 1380)
set(VELMORA_LOGO_MARK_TOP -1458)
set(VELMORA_LOGO_MARK_GAP 320)

# Appends one <path> per glyph of `text`, starting at pen position `x`;
# updates x, top and bottom in the caller.
function(_velmora_logo_letter text x_var top_var bottom_var out_var)
    set(x ${${x_var}})
    set(top ${${top_var}})
    set(bottom ${${bottom_var}})
    set(out "")
    set(previous "")
    string(LENGTH "${text}" length)
    if(length GREATER 0)
        math(EXPR last "${length} - 1")
        foreach(i RANGE ${last})
            string(SUBSTRING "${text}" ${i} 1 char)
            string(HEX "${char}" code)
            string(TOUPPER "${code}" code)
            if(NOT DEFINED VELMORA_GLYPH_${code}_ADVANCE)
                message(WARNING "Logo: no outline for character '${char}' of \"${text}\"; a space is drawn instead")
                set(code 20)
            endif()
            if(DEFINED VELMORA_KERN_${previous}${code})
                math(EXPR x "${x} + ${VELMORA_KERN_${previous}${code}}")
            endif()
            if(NOT VELMORA_GLYPH_${code}_PATH STREQUAL "")
                string(APPEND out "      <path transform=\"translate(${x} 0)\" d=\"${VELMORA_GLYPH_${code}_PATH}\"/>\n")
                math(EXPR glyphTop "-(${VELMORA_GLYPH_${code}_TOP})")
                math(EXPR glyphBottom "-(${VELMORA_GLYPH_${code}_BOTTOM})")
                if(glyphTop LESS top)
                    set(top ${glyphTop})
                endif()
                if(glyphBottom GREATER bottom)
                    set(bottom ${glyphBottom})
                endif()
            endif()
            math(EXPR x "${x} + ${VELMORA_GLYPH_${code}_ADVANCE}")
            set(previous ${code})
        endforeach()
    endif()
    set(${x_var} ${x} PARENT_SCOPE)
    set(${top_var} ${top} PARENT_SCOPE)
    set(${bottom_var} ${bottom} PARENT_SCOPE)
    set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# value / 10^9 as a decimal number
function(_velmora_logo_decimal value out_var)
    set(sign "")
    if(value LESS 0)
        set(sign "-")
        math(EXPR value "-(${value})")
    endif()
    math(EXPR whole "${value} / 1000000000")
    math(EXPR fraction "${value} % 1000000000 + 1000000000")
    string(SUBSTRING "${fraction}" 1 9 fraction)
    set(${out_var} "${sign}${whole}.${fraction}" PARENT_SCOPE)
endfunction()

# Writes the logo for `maker` to `output`.
function(velmora_configure_logo maker output)
    math(EXPR x "${VELMORA_LOGO_MARK_WIDTH} + ${VELMORA_LOGO_MARK_GAP}")
    set(top ${VELMORA_LOGO_MARK_TOP})
    set(bottom 0)
    _velmora_logo_letter("${maker} " x top bottom VELMORA_LOGO_MAKER)
    _velmora_logo_letter("Velmora" x top bottom VELMORA_LOGO_PRODUCT)

    # Scale (x 10^9) that fits the line into 140.9 x 11.641 user units.
    math(EXPR height "${bottom} - (${top})")
    math(EXPR byHeight "11641000000 / ${height}")
    math(EXPR byWidth "140900000000 / ${x}")
    set(scale ${byHeight})
    if(byWidth LESS scale)
        set(scale ${byWidth})
    endif()
    math(EXPR y "(11641000000 - ${height} * ${scale}) / 2 - (${top}) * ${scale}")

    _velmora_logo_decimal(${scale} VELMORA_LOGO_SCALE)
    _velmora_logo_decimal(${y} VELMORA_LOGO_Y)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/logo.svg.in ${output} @ONLY)
endfunction()
