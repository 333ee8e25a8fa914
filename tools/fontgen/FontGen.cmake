# engine_generate_font(<target> NAME <name> SIZE <pixels> OUTPUT_DIR <dir>
#                      [TTF <file>] [FACE <face name>] [OUTLINE <pixels>]
#                      [BLANK <pixels>] [EXCLUDE_FROM_ALL])
#
# Runs fontgen at build time to write <dir>/<name>.png and <dir>/<name>.fbf,
# and adds the custom target <target> that makes them (part of `all` unless
# EXCLUDE_FROM_ALL). The engine loads a font <name> from
# <exe>/Resources/Fonts/<name>/<name>, so <dir> is normally that folder.
# TTF defaults to ENGINE_FONT_TTF (DejaVu Sans); FACE defaults to the font's
# family name, and FACE "" stores none. OUTLINE draws a black rim of that
# width around every glyph; BLANK sets the space's advance. The files are remade when fontgen or
# the TTF changes.
#
# The target carries the paths for its users:
#   ENGINE_FONT_DIR (the folder), ENGINE_FONT_PATH (<dir>/<name>, no extension),
#   ENGINE_FONT_PNG and ENGINE_FONT_FBF.
# Functions are global in CMake, and the fontgen target is looked up when the
# build is generated, so any folder may call this once it is included.
include_guard(GLOBAL)

set(ENGINE_FONT_TTF "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" CACHE FILEPATH
    "TrueType font that engine_generate_font renders by default (Debian: fonts-dejavu-core)")

function(engine_generate_font target)
  cmake_parse_arguments(F "EXCLUDE_FROM_ALL" "NAME;SIZE;OUTPUT_DIR;TTF;FACE;OUTLINE;BLANK" "" ${ARGN})
  if(F_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "engine_generate_font(${target}): unknown arguments ${F_UNPARSED_ARGUMENTS}")
  endif()
  foreach(required NAME SIZE OUTPUT_DIR)
    if(NOT DEFINED F_${required} OR F_${required} STREQUAL "")
      message(FATAL_ERROR "engine_generate_font(${target}): ${required} is required")
    endif()
  endforeach()
  if(NOT F_SIZE MATCHES "^[0-9]+$")
    message(FATAL_ERROR "engine_generate_font(${target}): SIZE must be a whole number of pixels, not '${F_SIZE}'")
  endif()
  set(ttf "${ENGINE_FONT_TTF}")
  if(DEFINED F_TTF)
    set(ttf "${F_TTF}")
  endif()
  if(NOT EXISTS "${ttf}")
    message(FATAL_ERROR "engine_generate_font(${target}): TrueType font '${ttf}' not found")
  endif()

  set(face_args "")
  if(DEFINED F_FACE)
    set(face_args "--face=${F_FACE}")
  elseif("FACE" IN_LIST F_KEYWORDS_MISSING_VALUES)
    set(face_args "--face=")  # FACE "": no face name
  endif()

  set(shape_args "")
  foreach(option OUTLINE BLANK)
    if(DEFINED F_${option})
      if(NOT F_${option} MATCHES "^[0-9]+$")
        message(FATAL_ERROR "engine_generate_font(${target}): ${option} must be a whole number of pixels")
      endif()
      string(TOLOWER "${option}" flag)
      list(APPEND shape_args "--${flag}" "${F_${option}}")
    endif()
  endforeach()

  set(png "${F_OUTPUT_DIR}/${F_NAME}.png")
  set(fbf "${F_OUTPUT_DIR}/${F_NAME}.fbf")
  add_custom_command(
    OUTPUT "${png}" "${fbf}"
    COMMAND fontgen --output-dir "${F_OUTPUT_DIR}" --name "${F_NAME}" --size "${F_SIZE}" --ttf "${ttf}" ${face_args} ${shape_args}
    DEPENDS fontgen "${ttf}"
    COMMENT "Generating font ${F_NAME} (${F_SIZE} px cells)"
    VERBATIM)
  set(all ALL)
  if(F_EXCLUDE_FROM_ALL)
    set(all "")
  endif()
  add_custom_target(${target} ${all} DEPENDS "${png}" "${fbf}")
  set_target_properties(${target} PROPERTIES
    ENGINE_FONT_DIR "${F_OUTPUT_DIR}"
    ENGINE_FONT_PATH "${F_OUTPUT_DIR}/${F_NAME}"
    ENGINE_FONT_PNG "${png}"
    ENGINE_FONT_FBF "${fbf}")
endfunction()
