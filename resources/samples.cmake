# Sample pictures shipped under share/lnvo3/samples/: real photographs from
# Debian's plasma-workspace-wallpapers (LGPL-3 and CC-BY-SA-4.0, authors and
# licences in each wallpaper's metadata, copied beside the picture).
set(LNVO3_SAMPLE_WALLPAPERS
  "ColorfulCups/contents/images/2560x1600.jpg"
  "Path/contents/images/2560x1600.jpg"
  "Kite/contents/images/2560x1600.jpg"
  "BytheWater/contents/images/2560x1600.jpg"
  "Autumn/contents/images/2560x1600.jpg")
set(wallpapers "/usr/share/wallpapers")
set(samples_dir "${LNVO3_SHARE_DIR}/samples")
file(MAKE_DIRECTORY "${samples_dir}")
set(sample_outputs)
foreach(rel IN LISTS LNVO3_SAMPLE_WALLPAPERS)
  string(REGEX MATCH "^[^/]+" name "${rel}")
  set(src "${wallpapers}/${rel}")
  if(NOT EXISTS "${src}")
    message(STATUS "Sample picture missing (install plasma-workspace-wallpapers): ${src}")
    continue()
  endif()
  set(meta "${wallpapers}/${name}/metadata.json")
  if(NOT EXISTS "${meta}")
    set(meta "${wallpapers}/${name}/metadata.desktop")
  endif()
  get_filename_component(meta_ext "${meta}" EXT)
  add_custom_command(OUTPUT "${samples_dir}/${name}.jpg" "${samples_dir}/${name}${meta_ext}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${src}" "${samples_dir}/${name}.jpg"
    COMMAND "${CMAKE_COMMAND}" -E copy "${meta}" "${samples_dir}/${name}${meta_ext}"
    DEPENDS "${src}" "${meta}" VERBATIM)
  list(APPEND sample_outputs "${samples_dir}/${name}.jpg")
endforeach()
add_custom_target(lnvo3_sample_pictures ALL DEPENDS ${sample_outputs})
install(DIRECTORY "${samples_dir}/" DESTINATION share/lnvo3/samples)
