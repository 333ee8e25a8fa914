# engine_generate_skins(<target> OUTPUT_DIR <resources> [EXCLUDE_FROM_ALL])
#
# Runs skingen at build time to write the GUI's skins, cursor and pictures
# under <resources> (the folder holding Skins/ and Cursors/), and adds the
# custom target <target> that makes them. The files are remade when skingen
# changes. The target carries ENGINE_RESOURCES_DIR.
include_guard(GLOBAL)

function(engine_generate_skins target)
  cmake_parse_arguments(S "EXCLUDE_FROM_ALL" "OUTPUT_DIR" "" ${ARGN})
  if(S_UNPARSED_ARGUMENTS OR NOT S_OUTPUT_DIR)
    message(FATAL_ERROR "engine_generate_skins(${target}): OUTPUT_DIR <folder> is required")
  endif()
  set(outputs "")
  foreach(skin DefaultFormSkin DefaultButtonSkin DefaultRadioButtonSkin)
    list(APPEND outputs "${S_OUTPUT_DIR}/Skins/${skin}/${skin}.png" "${S_OUTPUT_DIR}/Skins/${skin}/${skin}.gui")
  endforeach()
  list(APPEND outputs
    "${S_OUTPUT_DIR}/Skins/White.png" "${S_OUTPUT_DIR}/Skins/Gray.png"
    "${S_OUTPUT_DIR}/Skins/Overlays/ComboDown.png" "${S_OUTPUT_DIR}/Skins/Overlays/ComboDownDisabled.png"
    "${S_OUTPUT_DIR}/Cursors/Arrow.png")
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND skingen --output-dir "${S_OUTPUT_DIR}"
    DEPENDS skingen
    COMMENT "Generating the GUI skins and cursor"
    VERBATIM)
  set(all ALL)
  if(S_EXCLUDE_FROM_ALL)
    set(all "")
  endif()
  add_custom_target(${target} ${all} DEPENDS ${outputs})
  set_target_properties(${target} PROPERTIES ENGINE_RESOURCES_DIR "${S_OUTPUT_DIR}")
endfunction()
