# Sample pictures shipped under share/lnvo3/samples/: real photographs from
# Debian's plasma-workspace-wallpapers (LGPL-3 and CC-BY-SA-4.0, authors and
# licences in each wallpaper's metadata, copied beside the picture), and the
# photographs below.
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

# Photographs that need the program, each with a licence note (samples/*.txt) beside it:
#  - buildings whose verticals converge, from GCompris' monuments (gcompris-qt-data), which
#    ship as WebP inside a Qt resource file and are written out as JPEG;
#  - a tilted horizon (lomiri-wallpapers-16.04).
set(monuments_rcc "/usr/share/gcompris-qt/rcc/explore_monuments.rcc")
set(monuments_prefix "gcompris/src/activities/explore_monuments/resource")
set(LNVO3_SAMPLE_MONUMENTS
  "france/reimsCathedral.webp=ReimsCathedral.jpg"
  "france/palaisdesPapes.webp=PalaisDesPapes.jpg")
set(LNVO3_SAMPLE_PHOTOS
  "/usr/share/backgrounds/sunset_by_Aitzol_Berasategi.jpg=MountainSunset.jpg")
set(note_dir "${CMAKE_CURRENT_SOURCE_DIR}/samples")
if(EXISTS "${monuments_rcc}")
  add_executable(lnvo3_sample_photos tools/sample_photos.cpp)
  target_link_libraries(lnvo3_sample_photos PRIVATE Qt5::Gui)
  set_target_properties(lnvo3_sample_photos PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  set(pairs)
  set(outputs)
  foreach(row IN LISTS LNVO3_SAMPLE_MONUMENTS)
    string(REPLACE "=" ";" parts "${row}")
    list(GET parts 0 rel)
    list(GET parts 1 name)
    list(APPEND pairs "${monuments_prefix}/${rel}=${name}")
    list(APPEND outputs "${samples_dir}/${name}")
  endforeach()
  add_custom_command(OUTPUT ${outputs}
    COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:lnvo3_sample_photos> "${monuments_rcc}" "${samples_dir}" ${pairs}
    DEPENDS lnvo3_sample_photos "${monuments_rcc}"
    COMMENT "Writing the monuments' sample photographs" VERBATIM)
  list(APPEND sample_outputs ${outputs})
  # The lens sample: no licensed photograph here names a camera whose calibration module ships
  # with the program, so one is made. The Brandenburg Gate (public domain) gets the barrel
  # distortion of the Canon PowerShot G12 at its widest (6.1 mm, 28 mm in full-frame terms), as
  # that camera's embedded module describes it, and EXIF that names the camera and the focal length
  # (see samples/BrandenburgGateWide.txt).
  find_program(LNVO3_EXIV2 exiv2)
  if(LNVO3_EXIV2)
    add_executable(lnvo3_sample_lens tools/sample_lens.cpp)
    target_link_libraries(lnvo3_sample_lens PRIVATE Qt5::Gui)
    set_target_properties(lnvo3_sample_lens PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    set(lens_source "${CMAKE_CURRENT_BINARY_DIR}/sample_sources/BrandenburgGate.jpg")
    set(lens_sample "${samples_dir}/BrandenburgGateWide.jpg")
    add_custom_command(OUTPUT "${lens_sample}"
      COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
              $<TARGET_FILE:lnvo3_sample_photos> "${monuments_rcc}" "${CMAKE_CURRENT_BINARY_DIR}/sample_sources"
              "${monuments_prefix}/germany/brandenburgGate.webp=BrandenburgGate.jpg"
      COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
              $<TARGET_FILE:lnvo3_sample_lens> "${lens_source}" "${lens_sample}" -0.084921203 0.035945586
      COMMAND "${LNVO3_EXIV2}" -q -M "set Exif.Image.Make Canon" -M "set Exif.Image.Model Canon PowerShot G12"
              -M "set Exif.Photo.FocalLength Rational 61/10" -M "set Exif.Photo.FocalLengthIn35mmFilm Short 28"
              -M "set Exif.Image.Artist Evans1551 (lens distortion added by Orvane Lineavo 3's build)"
              # What the program takes for a camera's own file: a capture date and a maker note.
              -M "set Exif.Photo.DateTimeOriginal 2000:01:01 00:00:00" -M "set Exif.Photo.MakerNote Undefined 2 0 0"
              "${lens_sample}"
      DEPENDS lnvo3_sample_photos lnvo3_sample_lens "${monuments_rcc}"
      COMMENT "Making the lens sample photograph" VERBATIM)
    list(APPEND sample_outputs "${lens_sample}")
    list(APPEND LNVO3_SAMPLE_MONUMENTS "germany/brandenburgGate.webp=BrandenburgGateWide.jpg")
  endif()
else()
  message(STATUS "Sample photographs missing (install gcompris-qt-data): ${monuments_rcc}")
endif()
foreach(row IN LISTS LNVO3_SAMPLE_PHOTOS)
  string(REPLACE "=" ";" parts "${row}")
  list(GET parts 0 src)
  list(GET parts 1 name)
  if(NOT EXISTS "${src}")
    message(STATUS "Sample photograph missing (install lomiri-wallpapers-16.04): ${src}")
    continue()
  endif()
  add_custom_command(OUTPUT "${samples_dir}/${name}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${src}" "${samples_dir}/${name}"
    DEPENDS "${src}" VERBATIM)
  list(APPEND sample_outputs "${samples_dir}/${name}")
endforeach()
foreach(row IN LISTS LNVO3_SAMPLE_MONUMENTS LNVO3_SAMPLE_PHOTOS)
  string(REGEX REPLACE "^.*=(.*)\\.jpg$" "\\1" base "${row}")
  add_custom_command(OUTPUT "${samples_dir}/${base}.txt"
    COMMAND "${CMAKE_COMMAND}" -E copy "${note_dir}/${base}.txt" "${samples_dir}/${base}.txt"
    DEPENDS "${note_dir}/${base}.txt" VERBATIM)
  list(APPEND sample_outputs "${samples_dir}/${base}.txt")
endforeach()
add_custom_target(lnvo3_sample_pictures ALL DEPENDS ${sample_outputs})
install(DIRECTORY "${samples_dir}/" DESTINATION share/lnvo3/samples)
