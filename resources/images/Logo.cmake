# Letters the logo with the maker's name of this build: the glyph outlines come
# from the embedded typeface (LogoGlyphs.cmake, made by make_artwork.py), so the
# word mark needs no font at run time and follows VELMORA_COMPANY_NAME.
#
# Layout in font units (2048 per em, y down, baseline 0): the red mark, then the
# maker's name in white, a word space, and "Velmora" in red. The inked line is
# scaled to fit the view box, left-aligned and centred vertically; drawables are
# fitted by their inked bounds, so with the default name the ink fills the view
# box (about 12.1 : 1) and the logo has the proportions the editor lays out for.

include(${CMAKE_CURRENT_LIST_DIR}/LogoGlyphs.cmake)

# Extents of the mark drawn in logo.svg.in.
set(VELMORA_LOGO_MARK_RIGHT 1642)
set(VELMORA_LOGO_MARK_TOP -1655)
set(VELMORA_LOGO_MARK_BOTTOM 75)
set(VELMORA_LOGO_MARK_GAP 320)

# Appends one <path> per glyph of `text` to out_var, starting at pen position
# x_var; widens the ink extents top_var, bottom_var and right_var.
function(_velmora_logo_letter text x_var top_var bottom_var right_var out_var)
    set(x ${${x_var}})
    set(top ${${top_var}})
    set(bottom ${${bottom_var}})
    set(right ${${right_var}})
    set(out "")
    set(previous "")
    set(lead "")
    string(LENGTH "${text}" length)
    if(length GREATER 0)
        math(EXPR last "${length} - 1")
        foreach(i RANGE ${last})
            string(SUBSTRING "${text}" ${i} 1 char)
            string(HEX "${char}" code)
            string(TOUPPER "${code}" code)
            # Two-byte UTF-8 sequences up to U+00FF (lead byte C2 or C3).
            if(lead)
                math(EXPR code "((0x${lead} & 0x1F) << 6) | (0x${code} & 0x3F)" OUTPUT_FORMAT HEXADECIMAL)
                string(SUBSTRING "${code}" 2 -1 code)
                string(TOUPPER "${code}" code)
                set(lead "")
            elseif(code STREQUAL "C2" OR code STREQUAL "C3")
                set(lead ${code})
                continue()
            elseif(code MATCHES "^[89A-F]")
                set(code "byte ${code}") # any other non-ASCII byte
            endif()
            if(NOT DEFINED VELMORA_GLYPH_${code}_ADVANCE)
                message(WARNING "Logo: no outline for ${code} of \"${text}\" (printable ASCII and Latin-1 only); a space is drawn instead")
                set(code 20)
            endif()
            if(DEFINED VELMORA_KERN_${previous}${code})
                math(EXPR x "${x} + (${VELMORA_KERN_${previous}${code}})")
            endif()
            if(NOT VELMORA_GLYPH_${code}_PATH STREQUAL "")
                string(APPEND out "      <path transform=\"translate(${x} 0)\" d=\"${VELMORA_GLYPH_${code}_PATH}\"/>\n")
                math(EXPR glyphTop "-(${VELMORA_GLYPH_${code}_TOP})")
                math(EXPR glyphBottom "-(${VELMORA_GLYPH_${code}_BOTTOM})")
                math(EXPR glyphRight "${x} + (${VELMORA_GLYPH_${code}_RIGHT})")
                if(glyphTop LESS top)
                    set(top ${glyphTop})
                endif()
                if(glyphBottom GREATER bottom)
                    set(bottom ${glyphBottom})
                endif()
                if(glyphRight GREATER right)
                    set(right ${glyphRight})
                endif()
            endif()
            math(EXPR x "${x} + ${VELMORA_GLYPH_${code}_ADVANCE}")
            set(previous ${code})
        endforeach()
    endif()
    foreach(var x top bottom right)
        set(${${var}_var} ${${var}} PARENT_SCOPE)
    endforeach()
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

# Writes the logo lettered with `maker` to `output`.
function(velmora_configure_logo maker output)
    math(EXPR x "${VELMORA_LOGO_MARK_RIGHT} + ${VELMORA_LOGO_MARK_GAP}")
    set(top ${VELMORA_LOGO_MARK_TOP})
    set(bottom ${VELMORA_LOGO_MARK_BOTTOM})
    set(right ${VELMORA_LOGO_MARK_RIGHT})
    _velmora_logo_letter("${maker} " x top bottom right VELMORA_LOGO_MAKER)
    _velmora_logo_letter("Velmora" x top bottom right VELMORA_LOGO_PRODUCT)

    # Scale (user units per font unit, x 10^9) fitting the ink into 140.9 x 11.641.
    math(EXPR height "${bottom} - (${top})")
    math(EXPR byHeight "11641000000 / ${height}")
    math(EXPR byWidth "140900000000 / ${right}")
    set(scale ${byHeight})
    if(byWidth LESS scale)
        set(scale ${byWidth})
    endif()
    math(EXPR y "(11641000000 - ${height} * ${scale}) / 2 - (${top}) * ${scale}")

    _velmora_logo_decimal(${scale} VELMORA_LOGO_SCALE)
    _velmora_logo_decimal(${y} VELMORA_LOGO_Y)
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/logo.svg.in ${output} @ONLY)
endfunction()
