# Acknowledgement texts shown by the about box: the Debian copyright files of
# the libraries the programs use, copied at build time into
# share/lnvo3/Licenses/ (build tree and install tree alike).
set(lnvo3_license_packages
  "Exiv2=libexiv2-27"
  "KDSoap=libkdsoap1"
  "lcms2=liblcms2-2"
  "lensfun data=liblensfun-data-v1"
  "libjpeg-turbo=libjpeg62-turbo"
  "libtiff=libtiff6"
  "OpenCV=libopencv-imgproc406"
  "Qt 5=libqt5core5a"
  "Qt Script=libqt5script5"
  "QuaZip=libquazip1-qt5-1"
  "SQLite=libsqlite3-0"
  "Roboto font=fonts-roboto-unhinted"
  "Open Sans font=fonts-open-sans")
set(lnvo3_license_dir "${LNVO3_SHARE_DIR}/Licenses")
set(lnvo3_license_files)
foreach(entry IN LISTS lnvo3_license_packages)
  string(REPLACE "=" ";" pair "${entry}")
  list(GET pair 0 name)
  list(GET pair 1 package)
  set(source "/usr/share/doc/${package}/copyright")
  if(NOT EXISTS "${source}")
    message(WARNING "No copyright file for ${name} (${source}); its acknowledgement is left out")
    continue()
  endif()
  set(target "${lnvo3_license_dir}/${name}.txt")
  add_custom_command(OUTPUT "${target}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${lnvo3_license_dir}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${source}" "${target}"
    DEPENDS "${source}" VERBATIM)
  list(APPEND lnvo3_license_files "${target}")
endforeach()
add_custom_target(lnvo3_licenses ALL DEPENDS ${lnvo3_license_files})
add_dependencies(UtilsDlllnvo3 lnvo3_licenses)
install(FILES ${lnvo3_license_files} DESTINATION share/lnvo3/Licenses)
